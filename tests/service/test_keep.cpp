// Keeping a video: the bridge with a store (--store) in front of the tests' media site keeps the
// picture, the sound and the captions, under the live service's habits; the kept video then
// plays through the same routes with the site and the resolver gone. A service killed in the
// middle goes on from its bytes; a full disk stops and loses nothing; a damaged file is refused.
#include <algorithm>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <httplib.h>
#include <sys/mount.h>

#include "service/BridgeOnSite.h"
#include "support/Clip.h"
#include "support/TestFiles.h"
#include "wire/Wire.h"

namespace {
const QString kId = QStringLiteral("KeptClip-01");
const QString kTitle = QStringLiteral("保存する & 見る");
constexpr int kPiece = 256 * 1024;

QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing " + path.toUtf8() + ">");
}

struct Answer {
    int status = 0;
    QString keep;  // the keep header
    QByteArray body;
    httplib::Headers headers;
};

Answer ask(const LocalService &service, const char *method, const QString &path,
           const httplib::Headers &headers = {}) {
    httplib::Client c("127.0.0.1", service.port());
    c.set_read_timeout(30);
    const std::string p = path.toStdString();
    const auto r = std::string(method) == "POST" ? c.Post(p, headers, "", "text/plain")
                   : std::string(method) == "HEAD" ? c.Head(p, headers)
                                                   : c.Get(p, headers);
    Answer a;
    if (!r) return a;
    a.status = r->status;
    a.keep = QString::fromStdString(r->get_header_value("Zembrin-Keep"));
    a.body = QByteArray::fromStdString(r->body);
    a.headers = r->headers;
    return a;
}

// Polls the keep of id until it is no longer waiting or keeping; its last state.
QString keepEnds(const LocalService &service, const QString &id, int timeoutMs = 90000) {
    QString state;
    (void)QTest::qWaitFor([&] {
        state = ask(service, "GET", QStringLiteral("/keep/") + id).keep;
        return !state.startsWith(QLatin1String("waiting")) && !state.startsWith(QLatin1String("keeping"));
    }, timeoutMs);
    return state;
}

// The ranges the site was asked for: "first-last" of each media request of file.
QList<QPair<qint64, qint64>> rangesOf(const QStringList &lines, const QString &file) {
    QList<QPair<qint64, qint64>> out;
    for (const QString &l : lines) {
        if (!l.contains(file)) continue;
        const QString range = l.section(QLatin1Char(' '), -1);
        const QString span = range.section(QLatin1Char('='), 1);
        out.append({span.section(QLatin1Char('-'), 0, 0).toLongLong(),
                    span.section(QLatin1Char('-'), 1).isEmpty() ? -1 : span.section(QLatin1Char('-'), 1).toLongLong()});
    }
    return out;
}
}  // namespace

class TestKeep : public QObject {
    Q_OBJECT

    QTemporaryDir m_media, m_tools;

private slots:
    void initTestCase() {
        for (const char *tool : {"ffmpeg", "python3"})
            QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(), tool);
        // About 1.5 MB of picture: several pieces, and long enough at the site's pace for an
        // address to expire in the middle.
        QVERIFY(MakeApartMedia(m_media.path(), 12));
        QVERIFY(MakeClip(m_media.filePath(QStringLiteral("both.mp4")), 6));
        QVERIFY(WriteCaptionTracks(m_media.path()));
    }

    // Picture and sound apart, a start time, addresses that expire in the middle and pieces:
    // kept whole, byte for byte, with the tracks made by people and the one asked for; asked
    // twice, one download. Then, the site and the resolver gone, it plays through the same
    // routes, seeks and shows its caption.
    void keepsAndPlaysWithoutTheNetwork() {
        QTemporaryDir store;
        BridgeOnSite s;
        s.start(m_media, m_tools, kTitle, 3, QStringLiteral("ok"), QStringLiteral("split+captions:"),
                QStringLiteral("wait=2,piece=%1,rate=400000").arg(kPiece), {QStringLiteral("--store"), store.path()});
        if (QTest::currentTestFailed()) return;
        // Track 2 is the first generated one: people's come first.
        const QString first = ask(*s.bridge, "POST", QStringLiteral("/keep/%1?zembrin-caption=2").arg(kId)).keep;
        QVERIFY2(first.startsWith(QLatin1String("waiting")) || first.startsWith(QLatin1String("keeping")), qPrintable(first));
        const QString again = ask(*s.bridge, "POST", QStringLiteral("/keep/%1?zembrin-caption=2").arg(kId)).keep;
        QVERIFY2(again.startsWith(QLatin1String("waiting")) || again.startsWith(QLatin1String("keeping")), qPrintable(again));
        QCOMPARE(keepEnds(*s.bridge, kId), QStringLiteral("kept 100"));
        const QStringList log = s.site->requests();
        QCOMPARE(readAll(store.filePath(kId + QStringLiteral(".video"))), readAll(m_media.filePath(QStringLiteral("video.mp4"))));
        QCOMPARE(readAll(store.filePath(kId + QStringLiteral(".audio"))), readAll(m_media.filePath(QStringLiteral("audio.m4a"))));
        // Closed pieces, none larger than the host allows, each asked once but for a retry.
        for (const QString file : {QStringLiteral("/video.mp4 "), QStringLiteral("/audio.m4a ")}) {
            const auto ranges = rangesOf(log, file);
            QVERIFY2(ranges.size() > (file.contains(QLatin1String("video")) ? 2 : 0), qPrintable(s.siteLog()));
            int fromStart = 0;
            for (const auto &r : ranges) {
                QVERIFY2(r.second >= r.first && r.second - r.first < kPiece, qPrintable(s.siteLog()));
                fromStart += r.first == 0;
            }
            QVERIFY2(fromStart <= 2, qPrintable(s.siteLog()));  // the first piece, maybe once refused
        }
        // An address expired on the way and was resolved afresh; no request was refused for the
        // start time, which was waited out.
        QVERIFY2(s.bridge->requestLines().filter(QStringLiteral("RETRY ") + kId + QStringLiteral(" keep-")).size() > 0,
                 qPrintable(s.bridgeLog()));
        QVERIFY2(s.site->refused() <= 2 * kMaxFailures, qPrintable(s.siteLog()));
        // Refused before it gave bytes would be the start time not waited out; refused after,
        // it expired between two pieces, as a slow machine may have it.
        const QStringList t1 = log.filter(QStringLiteral("/m/t1/"));
        const auto opened = std::find_if(t1.begin(), t1.end(), [](const QString &l) { return l.contains(QLatin1String(" 206 ")); });
        QVERIFY2(opened != t1.end(), qPrintable(s.siteLog()));
        QVERIFY2(QStringList(t1.begin(), opened).filter(QStringLiteral(" 403 ")).isEmpty(), qPrintable(s.siteLog()));
        QCOMPARE(QDir(store.path()).entryList({QStringLiteral("*.vtt")}, QDir::Files).size(), 3);

        // The host and the resolver gone: nothing but the store answers.
        s.site.reset();
        QVERIFY(writeFile(s.resolver, "#!/bin/sh\nexit 1\n"));
        const Answer head = ask(*s.bridge, "HEAD", QStringLiteral("/v/") + kId);
        QCOMPARE(head.status, 200);
        QVERIFY(head.headers.count("Zembrin-Audio"));
        const auto offered = wire::DecodeCaptions(head.headers.find("Zembrin-Captions")->second);
        QCOMPARE(int(offered.size()), 3);
        QVERIFY(offered[0] && offered[0]->kind == "made" && offered[1] && offered[1]->kind == "made");
        QVERIFY(offered[2] && offered[2]->kind != "made");
        const Answer part = ask(*s.bridge, "GET", QStringLiteral("/v/") + kId, {{"Range", "bytes=1000-1999"}});
        QCOMPARE(part.status, 206);
        QCOMPARE(part.body, readAll(m_media.filePath(QStringLiteral("video.mp4"))).mid(1000, 1000));

        BridgedLoad l;
        MovieEngine &e = l.engine;
        QVERIFY(l.loadAndPlay(kId));
        QCOMPARE(l.boxes.take(), QStringList());
        QVERIFY(e.PropertyText("track-list").contains(QStringLiteral("\"type\":\"audio\"")));
        QVERIFY(l.playsOnFromTheMiddle(3));
        QTRY_VERIFY_WITH_TIMEOUT(e.PropertyText("sub-text").contains(QStringLiteral("の字幕")), 10000);
        QCOMPARE(l.panel.rows()->topLevelItem(0)->text(1), kTitle);
        QCOMPARE(s.bridge->requestLines().filter(QStringLiteral("RESOLVE")).filter(QStringLiteral("exit")).size(), 0);
    }

    // Killed in the middle of a download and started again on the same store with nothing
    // asked: the keep goes on by itself, under the terms it was asked with (the caption track),
    // from the bytes it had, and the file is the host's, byte for byte.
    void killedInTheMiddleGoesOn() {
        QTemporaryDir store;
        BridgeOnSite s;
        s.start(m_media, m_tools, kTitle, 0, QStringLiteral("ok"), QStringLiteral("split+captions:"),
                QStringLiteral("piece=%1,rate=300000").arg(kPiece), {QStringLiteral("--store"), store.path()});
        if (QTest::currentTestFailed()) return;
        QVERIFY(ask(*s.bridge, "POST", QStringLiteral("/keep/%1?zembrin-caption=2").arg(kId)).status == 200);
        const QString part = store.filePath(kId + QStringLiteral(".video.part"));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(part).size() > kPiece, 30000);
        s.bridge->kill();
        const qint64 had = QFileInfo(part).size();
        QVERIFY(had > 0 && had < QFileInfo(m_media.filePath(QStringLiteral("video.mp4"))).size());
        QVERIFY(QFile::exists(store.filePath(kId + QStringLiteral(".keep"))));
        const int asked = s.site->requests().size();
        LocalService again(LocalService::Bridge{s.site->origin() + QStringLiteral("/watch?v={id}"), s.resolver,
                                                {QStringLiteral("--store"), store.path()}});
        QVERIFY(again.isRunning());
        // Under way at once, and the store's listing says so.
        const QString now = ask(again, "GET", QStringLiteral("/keep/") + kId).keep;
        QVERIFY2(now.startsWith(QLatin1String("waiting")) || now.startsWith(QLatin1String("keeping")), qPrintable(now));
        const QByteArray listed = ask(again, "GET", QString::fromLatin1(wire::kKeptRoute)).body;
        QVERIFY2(listed.contains("\"waiting\"") || listed.contains("\"keeping\""), listed.constData());
        QCOMPARE(keepEnds(again, kId), QStringLiteral("kept 100"));
        QCOMPARE(readAll(store.filePath(kId + QStringLiteral(".video"))), readAll(m_media.filePath(QStringLiteral("video.mp4"))));
        QCOMPARE(readAll(store.filePath(kId + QStringLiteral(".audio"))), readAll(m_media.filePath(QStringLiteral("audio.m4a"))));
        QVERIFY(!QFile::exists(part));
        QVERIFY(!QFile::exists(store.filePath(kId + QStringLiteral(".keep"))));
        QCOMPARE(QDir(store.path()).entryList({QStringLiteral("*.vtt")}, QDir::Files).size(), 3);
        // The second service's first picture request began no earlier than the bytes on disk.
        const auto after = rangesOf(s.site->requests().mid(asked), QStringLiteral("/video.mp4 "));
        QVERIFY2(!after.isEmpty() && after.first().first >= had, qPrintable(s.siteLog()));
    }

    // Request files found at the start: the sound ones go on in the order they were asked (two
    // at once, the third waiting); a damaged or hand-edited one is passed over and left as it is.
    void requestFilesAtTheStart() {
        QTemporaryDir store;
        const auto request = [&](const QString &name, const QByteArray &text) {
            QVERIFY(writeFile(store.filePath(name + QStringLiteral(".keep")), text));
        };
        const QStringList sound{QStringLiteral("KeptClip-0A"), QStringLiteral("KeptClip-0B"), QStringLiteral("KeptClip-0C")};
        request(sound[0], "zembrin-keep 1\nasked 30\n");
        request(sound[1], "zembrin-keep 1\ncaption 2\nasked 20\n");
        request(sound[2], "zembrin-keep 1\ncap 480\nsignin firefox\nasked 10\ncut of");
        const QList<QPair<QString, QByteArray>> junk{
            {QStringLiteral("KeptClip-J1"), "zembrin-kept 1\nasked 1\n"},
            {QStringLiteral("KeptClip-J2"), "zembrin-keep 1\ncap 0\n"},
            {QStringLiteral("KeptClip-J3"), "zembrin-keep 1\ncap 12a\n"},
            {QStringLiteral("KeptClip-J4"), "zembrin-keep 1\ncaption 99999\n"},
            {QStringLiteral("KeptClip-J5"), "zembrin-keep 1\nsignin netscape\n"},
            {QStringLiteral("KeptClip-J6"), "zembrin-keep 1\nasked -5\n"},
            {QStringLiteral("KeptClip-J7"), "zembrin-keep 1\nid KeptClip-0A\n"},
            {QStringLiteral("KeptClip-J8"), QByteArray("zembrin-keep 1\n\0\xff\n", 19)},
            {QStringLiteral("KeptClip-J9-too-long"), "zembrin-keep 1\n"},
        };
        for (const auto &[name, text] : junk) request(name, text);
        BridgeOnSite s;
        s.start(m_media, m_tools, kTitle, 0, QStringLiteral("ok"), QStringLiteral("split+captions:"),
                QStringLiteral("piece=%1,rate=300000").arg(kPiece), {QStringLiteral("--store"), store.path()});
        if (QTest::currentTestFailed()) return;
        const auto state = [&](const QString &id) { return ask(*s.bridge, "GET", QStringLiteral("/keep/") + id).keep; };
        QTRY_VERIFY_WITH_TIMEOUT(state(sound[2]).startsWith(QLatin1String("keeping")) &&
                                     state(sound[1]).startsWith(QLatin1String("keeping")), 20000);
        QCOMPARE(state(sound[0]), QStringLiteral("waiting 0"));
        for (const QString &id : sound) QCOMPARE(keepEnds(*s.bridge, id), QStringLiteral("kept 100"));
        // The terms each was asked with: the caption track besides people's, the sign-in browser.
        QCOMPARE(QDir(store.path()).entryList({sound[1] + QStringLiteral(".*.vtt")}, QDir::Files).size(), 3);
        QCOMPARE(QDir(store.path()).entryList({sound[0] + QStringLiteral(".*.vtt")}, QDir::Files).size(), 2);
        QVERIFY2(s.bridge->requestLines().filter(QStringLiteral("RESOLVE ") + sound[2]).join(QLatin1Char(' ')).contains(QLatin1String("height=480 signin=firefox")),
                 qPrintable(s.bridgeLog()));
        for (const auto &[name, text] : junk) {
            QCOMPARE(readAll(store.filePath(name + QStringLiteral(".keep"))), text);
            QVERIFY2(s.bridge->requestLines().filter(name).isEmpty(), qPrintable(name));
            if (name.size() == 11) QCOMPARE(state(name), QStringLiteral("none 0"));
        }
    }

    // Two keeps at once, the rest in order; the same ID asked twice is one keep.
    void atMostTwoAtOnce() {
        QTemporaryDir store;
        BridgeOnSite s;
        s.start(m_media, m_tools, kTitle, 0, QStringLiteral("ok"), QStringLiteral("split"),
                QStringLiteral("piece=%1,rate=100000").arg(kPiece), {QStringLiteral("--store"), store.path()});
        if (QTest::currentTestFailed()) return;
        const QStringList ids{QStringLiteral("KeptClip-0A"), QStringLiteral("KeptClip-0B"), QStringLiteral("KeptClip-0C")};
        for (const QString &id : QStringList{ids[0], ids[0], ids[1], ids[2]})
            QCOMPARE(ask(*s.bridge, "POST", QStringLiteral("/keep/") + id).status, 200);
        const auto state = [&](int i) { return ask(*s.bridge, "GET", QStringLiteral("/keep/") + ids[i]).keep; };
        QTRY_VERIFY_WITH_TIMEOUT(state(0).startsWith(QLatin1String("keeping")) && state(1).startsWith(QLatin1String("keeping")), 20000);
        QCOMPARE(state(2), QStringLiteral("waiting 0"));
        QTRY_VERIFY_WITH_TIMEOUT(state(2).startsWith(QLatin1String("keeping")) || state(2) == QLatin1String("kept 100"), 60000);
        QVERIFY2(state(0) == QLatin1String("kept 100") || state(1) == QLatin1String("kept 100"), qPrintable(state(0)));
    }

    // A disk that fills: the keep stops with its reason, the partial stays for later, the other
    // files of the disk are as they were, and nothing is taken for kept.
    void fullDiskStopsAndLosesNothing() {
        QTemporaryDir disk;
        QVERIFY2(::mount("tmpfs", disk.path().toLocal8Bit().constData(), "tmpfs", 0, "size=600k") == 0,
                 "mounting a small tmpfs needs root");
        struct Unmount {
            QByteArray path;
            ~Unmount() { ::umount2(path.constData(), MNT_DETACH); }
        } unmount{disk.path().toLocal8Bit()};
        const QByteArray other(100 * 1024, 'x');
        QVERIFY(writeFile(disk.filePath(QStringLiteral("other.bin")), other));
        BridgeOnSite s;
        s.start(m_media, m_tools, kTitle, 0, QStringLiteral("ok"), QStringLiteral("split"),
                QStringLiteral("piece=%1").arg(kPiece), {QStringLiteral("--store"), disk.path()});
        if (QTest::currentTestFailed()) return;
        QVERIFY(ask(*s.bridge, "POST", QStringLiteral("/keep/") + kId).status == 200);
        const QString state = keepEnds(*s.bridge, kId);
        QVERIFY2(state.startsWith(QLatin1String("full ")) && state.endsWith(QLatin1String("the store's disk is full")),
                 qPrintable(state));
        QCOMPARE(readAll(disk.filePath(QStringLiteral("other.bin"))), other);
        const qint64 part = QFileInfo(disk.filePath(kId + QStringLiteral(".video.part"))).size();
        QVERIFY(part > 0);
        QCOMPARE(readAll(disk.filePath(kId + QStringLiteral(".video.part"))),
                 readAll(m_media.filePath(QStringLiteral("video.mp4"))).left(part));
        QVERIFY(!QFile::exists(disk.filePath(kId + QStringLiteral(".meta"))));
        QVERIFY(!QFile::exists(disk.filePath(kId + QStringLiteral(".video"))));
    }

    // A kept file damaged after it was kept is found at play: refused with its reason, marked,
    // and a new keep fetches it again.
    void damagedKeptFileIsRefused_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("state");
        QTest::newRow("truncated") << QStringLiteral("truncated") << 410 << QStringLiteral("damaged 0 the kept picture is ");
        QTest::newRow("not a movie") << QStringLiteral("overwritten") << 410
                                     << QStringLiteral("damaged 0 the kept picture is not a movie file");
        // The files are what counts: without its picture the video is not kept, and plays from the host.
        QTest::newRow("removed") << QStringLiteral("removed") << 200 << QStringLiteral("none 0");
    }
    void damagedKeptFileIsRefused() {
        QFETCH(QString, damage);
        QFETCH(int, status);
        QFETCH(QString, state);
        QTemporaryDir store;
        BridgeOnSite s;
        s.start(m_media, m_tools, kTitle, 0, QStringLiteral("ok"), QStringLiteral("single"), {},
                {QStringLiteral("--store"), store.path()});
        if (QTest::currentTestFailed()) return;
        QVERIFY(ask(*s.bridge, "POST", QStringLiteral("/keep/") + kId).status == 200);
        QCOMPARE(keepEnds(*s.bridge, kId), QStringLiteral("kept 100"));
        const QString file = store.filePath(kId + QStringLiteral(".video"));
        QByteArray bytes = readAll(file);
        if (damage == QLatin1String("truncated")) bytes.chop(bytes.size() / 2);
        else bytes.replace(0, 16, QByteArray(16, '\0'));
        QVERIFY(damage == QLatin1String("removed") ? QFile::remove(file) : writeFile(file, bytes));
        for (const char *method : {"HEAD", "GET"}) {
            const Answer a = ask(*s.bridge, method, QStringLiteral("/v/") + kId);
            QCOMPARE(a.status, status);
        }
        const QString now = ask(*s.bridge, "GET", QStringLiteral("/keep/") + kId).keep;
        QVERIFY2(now.startsWith(state), qPrintable(now));
        QVERIFY(ask(*s.bridge, "POST", QStringLiteral("/keep/") + kId).status == 200);
        QCOMPARE(keepEnds(*s.bridge, kId), QStringLiteral("kept 100"));
        QCOMPARE(readAll(file), readAll(m_media.filePath(QStringLiteral("both.mp4"))));
    }

    // What is not kept: a live stream, an ID that names no file, a resolve that fails.
    void refusals_data() {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("state");
        QTest::newRow("live stream") << QStringLiteral("hls") << kId << 200 << QStringLiteral("refused 0 a live stream cannot be kept");
        QTest::newRow("a path") << QStringLiteral("single") << QStringLiteral("..%2F..%2Fetc") << 400 << QString();
        QTest::newRow("too long") << QStringLiteral("single") << QStringLiteral("KeptClip-012") << 400 << QString();
        QTest::newRow("a dot") << QStringLiteral("single") << QStringLiteral("KeptClip.01") << 400 << QString();
        QTest::newRow("resolve fails") << QStringLiteral("error:ERROR: [youtube] x: Private video") << kId << 200
                                       << QStringLiteral("failed 0 ");
    }
    void refusals() {
        QFETCH(QString, shape);
        QFETCH(QString, id);
        QFETCH(int, status);
        QFETCH(QString, state);
        QTemporaryDir store;
        BridgeOnSite s;
        s.start(m_media, m_tools, kTitle, 0, QStringLiteral("ok"), shape, {}, {QStringLiteral("--store"), store.path()});
        if (QTest::currentTestFailed()) return;
        QCOMPARE(ask(*s.bridge, "POST", QStringLiteral("/keep/") + id).status, status);
        if (status == 200) QVERIFY2(keepEnds(*s.bridge, id).startsWith(state), qPrintable(keepEnds(*s.bridge, id)));
        QCOMPARE(QDir(store.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
    }
};

QTEST_MAIN(TestKeep)
#include "test_keep.moc"
