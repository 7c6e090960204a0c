// The store's listing (/kept) and DELETE on the keep route: the bridge with a store in front of
// the tests' media site keeps a video through the real Keeper; the listing is read from the
// files each time, so a store copied elsewhere lists the same and a file damaged by hand lists
// damaged; a delete stops a keep under way and frees every file of the ID.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

#include <httplib.h>

#include "service/BridgeOnSite.h"
#include "support/TestFiles.h"
#include "wire/Wire.h"

namespace {
const QString kId = QStringLiteral("KeptList-01");
const QString kTitle = QStringLiteral("保存一覧 & 削除");
constexpr int kPiece = 256 * 1024;

struct Answer {
    int status = 0;
    QString keep;
    QByteArray body;
    httplib::Headers headers;
};

Answer ask(const LocalService &service, const char *method, const QString &path) {
    httplib::Client c("127.0.0.1", service.port());
    c.set_read_timeout(30);
    const std::string p = path.toStdString(), m = method;
    const auto r = m == "POST" ? c.Post(p, "", "text/plain") : m == "DELETE" ? c.Delete(p) : m == "HEAD" ? c.Head(p) : c.Get(p);
    Answer a;
    if (!r) return a;
    a.status = r->status;
    a.keep = QString::fromStdString(r->get_header_value(wire::kKeepHeader));
    a.body = QByteArray::fromStdString(r->body);
    a.headers = r->headers;
    return a;
}

QString header(const Answer &a, const char *name) {
    const auto it = a.headers.find(name);
    return it == a.headers.end() ? QStringLiteral("<none>") : QString::fromStdString(it->second);
}

QJsonObject listing(const LocalService &service) {
    return QJsonDocument::fromJson(ask(service, "GET", QString::fromLatin1(wire::kKeptRoute)).body).object();
}

QString keepEnds(const LocalService &service, const QString &id) {
    QString state;
    (void)QTest::qWaitFor([&] {
        state = ask(service, "GET", QStringLiteral("/keep/") + id).keep;
        return !state.startsWith(QLatin1String("waiting")) && !state.startsWith(QLatin1String("keeping"));
    }, 90000);
    return state;
}

QStringList filesOf(const QString &folder, const QString &id) {
    return QDir(folder).entryList({id + QStringLiteral(".*")}, QDir::Files);
}

qint64 bytesOf(const QString &folder, const QString &id) {
    qint64 n = 0;
    for (const QString &f : filesOf(folder, id)) n += QFileInfo(folder + QLatin1Char('/') + f).size();
    return n;
}
}  // namespace

class TestKeptList : public QObject {
    Q_OBJECT

    QTemporaryDir m_media, m_tools;

private slots:
    void initTestCase() {
        for (const char *tool : {"ffmpeg", "python3"})
            QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(), tool);
        QVERIFY(MakeApartMedia(m_media.path(), 12));
        QVERIFY(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("testsrc=size=64x36"), QStringLiteral("-frames:v"), QStringLiteral("1"),
                        m_media.filePath(QStringLiteral("kept.jpg"))}));
    }

    // A kept video lists its ID, title, length, size, date, height and state, with the
    // store's total and the disk's free space; its HEAD offers the kept height alone and its
    // picture comes from disk. The same folder copied elsewhere and served by a new service,
    // the site gone, lists the same; a file cut short there lists damaged; DELETE frees it.
    void listsWhatTheFilesHold() {
        QTemporaryDir store;
        BridgeOnSite s;
        s.start(m_media, m_tools, kTitle, 0, QStringLiteral("ok"), QStringLiteral("split"), {},
                {QStringLiteral("--store"), store.path()});
        if (QTest::currentTestFailed()) return;
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        QVERIFY(ask(*s.bridge, "POST", QStringLiteral("/keep/") + kId).status == 200);
        QCOMPARE(keepEnds(*s.bridge, kId), QStringLiteral("kept 100"));
        const qint64 after = QDateTime::currentSecsSinceEpoch();

        const QJsonObject list = listing(*s.bridge);
        const QJsonArray videos = list[QStringLiteral("videos")].toArray();
        QCOMPARE(videos.size(), 1);
        const QJsonObject v = videos[0].toObject();
        QCOMPARE(v[QStringLiteral("id")].toString(), kId);
        QCOMPARE(v[QStringLiteral("title")].toString(), kTitle);
        QCOMPARE(v[QStringLiteral("duration")].toInteger(), 12);
        QCOMPARE(v[QStringLiteral("height")].toInt(), 720);
        QCOMPARE(v[QStringLiteral("state")].toString(), QStringLiteral("kept"));
        QCOMPARE(v[QStringLiteral("percent")].toInt(), 100);
        QCOMPARE(v[QStringLiteral("bytes")].toInteger(), bytesOf(store.path(), kId));
        QVERIFY(v[QStringLiteral("bytes")].toInteger() > QFileInfo(m_media.filePath(QStringLiteral("video.mp4"))).size());
        QVERIFY2(v[QStringLiteral("kept")].toInteger() >= before && v[QStringLiteral("kept")].toInteger() <= after,
                 qPrintable(QString::number(v[QStringLiteral("kept")].toInteger())));
        QCOMPARE(list[QStringLiteral("total")].toInteger(), bytesOf(store.path(), kId));
        const qint64 free = list[QStringLiteral("free")].toInteger();
        const qint64 disk = QStorageInfo(store.path()).bytesTotal();
        QVERIFY2(free > 0 && free <= disk, qPrintable(QString::number(free)));

        // The picture and the one height, from disk with the site gone.
        s.site.reset();
        QVERIFY(writeFile(s.resolver, "#!/bin/sh\ncase \"$*\" in *--version*) echo 2023.01.01;; *) exit 1;; esac\n"));
        const Answer head = ask(*s.bridge, "HEAD", QStringLiteral("/v/") + kId);
        QCOMPARE(head.status, 200);
        QCOMPARE(header(head, wire::kHeightsHeader), QStringLiteral("720"));
        const Answer picture = ask(*s.bridge, "GET", QString::fromLatin1(wire::kThumbRoute) + kId);
        QCOMPARE(picture.status, 200);
        QCOMPARE(picture.body, readFile(m_media.filePath(QStringLiteral("kept.jpg"))));

        // Copied elsewhere (the files' times another machine's) and served by a service that
        // never kept it.
        QTemporaryDir copy;
        for (const QString &f : QDir(store.path()).entryList(QDir::Files)) {
            QVERIFY(QFile::copy(store.filePath(f), copy.filePath(f)));
            QFile copied(copy.filePath(f));
            QVERIFY(copied.open(QIODevice::ReadWrite) &&
                    copied.setFileTime(QDateTime::fromSecsSinceEpoch(946684800), QFileDevice::FileModificationTime));
        }
        LocalService other(LocalService::Bridge{QStringLiteral("http://127.0.0.1:9/watch?v={id}"), s.resolver,
                                                {QStringLiteral("--store"), copy.path()}});
        QVERIFY(other.isRunning());
        QCOMPARE(listing(other)[QStringLiteral("videos")], list[QStringLiteral("videos")]);

        // Cut short by hand: damaged, with why, before anything plays it.
        const QString audio = copy.filePath(kId + QStringLiteral(".audio"));
        QVERIFY(writeFile(audio, readFile(audio).left(1000)));
        const QJsonObject damaged = listing(other)[QStringLiteral("videos")].toArray()[0].toObject();
        QCOMPARE(damaged[QStringLiteral("state")].toString(), QStringLiteral("damaged"));
        QVERIFY2(damaged[QStringLiteral("reason")].toString().startsWith(QLatin1String("the kept sound is 1000 bytes")),
                 qPrintable(damaged[QStringLiteral("reason")].toString()));

        // Deleted: every file of the ID gone, nothing listed.
        const Answer gone = ask(*s.bridge, "DELETE", QStringLiteral("/keep/") + kId);
        QCOMPARE(gone.status, 200);
        QCOMPARE(gone.keep, QStringLiteral("none 0"));
        QCOMPARE(filesOf(store.path(), kId), QStringList());
        const QJsonObject empty = listing(*s.bridge);
        QCOMPARE(empty[QStringLiteral("videos")].toArray().size(), 0);
        QCOMPARE(empty[QStringLiteral("total")].toInteger(), 0);
    }

    // A keep under way lists as keeping; deleted, it stops where it is (the rest of the picture
    // and the sound never asked for), and nothing of it stays on disk.
    void deleteStopsAKeepUnderWay() {
        QTemporaryDir store;
        BridgeOnSite s;
        s.start(m_media, m_tools, kTitle, 0, QStringLiteral("ok"), QStringLiteral("split"),
                QStringLiteral("piece=%1,rate=100000").arg(kPiece), {QStringLiteral("--store"), store.path()});
        if (QTest::currentTestFailed()) return;
        QVERIFY(ask(*s.bridge, "POST", QStringLiteral("/keep/") + kId).status == 200);
        const QString part = store.filePath(kId + QStringLiteral(".video.part"));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(part).size() > 0, 30000);
        const QJsonObject v = listing(*s.bridge)[QStringLiteral("videos")].toArray()[0].toObject();
        QCOMPARE(v[QStringLiteral("id")].toString(), kId);
        QCOMPARE(v[QStringLiteral("state")].toString(), QStringLiteral("keeping"));
        QCOMPARE(v[QStringLiteral("title")].toString(), kTitle);
        QVERIFY(v[QStringLiteral("percent")].toInt() >= 0 && v[QStringLiteral("percent")].toInt() < 100);

        QCOMPARE(ask(*s.bridge, "DELETE", QStringLiteral("/keep/") + kId).status, 200);
        QTRY_VERIFY_WITH_TIMEOUT(s.bridge->requestLines().contains(QStringLiteral("KEEP ") + kId + QStringLiteral(" stopped")),
                                 30000);
        QCOMPARE(filesOf(store.path(), kId), QStringList());
        QCOMPARE(listing(*s.bridge)[QStringLiteral("videos")].toArray().size(), 0);
        QCOMPARE(ask(*s.bridge, "GET", QStringLiteral("/keep/") + kId).keep, QStringLiteral("none 0"));
        const qint64 size = QFileInfo(m_media.filePath(QStringLiteral("video.mp4"))).size();
        const QStringList asked = s.site->requests();
        QVERIFY2(asked.filter(QStringLiteral("/audio.m4a ")).isEmpty(), qPrintable(s.siteLog()));
        for (const QString &l : asked.filter(QStringLiteral("/video.mp4 ")))
            QVERIFY2(!l.endsWith(QStringLiteral("-%1").arg(size - 1)), qPrintable(s.siteLog()));

        // Kept again from nothing: the keep route takes the ID afresh.
        QVERIFY(ask(*s.bridge, "POST", QStringLiteral("/keep/") + kId).status == 200);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(part).size() > 0, 30000);
    }

    // What the routes refuse; a keep under a sign-in browser resolves with it; the catalog's
    // answer: it keeps nothing.
    void refusalsSignInAndTheCatalog() {
        QTemporaryDir store;
        BridgeOnSite s;
        s.start(m_media, m_tools, kTitle, 0, QStringLiteral("ok"), QStringLiteral("split"), {},
                {QStringLiteral("--store"), store.path()});
        if (QTest::currentTestFailed()) return;
        QVERIFY(writeFile(store.filePath(QStringLiteral("notes.txt")), "mine\n"));
        for (const QString &id : {QStringLiteral("..%2F..%2Fetc"), QStringLiteral("KeptList-012"), QStringLiteral("notes")})
            QCOMPARE(ask(*s.bridge, "DELETE", QStringLiteral("/keep/") + id).status, 400);
        QCOMPARE(listing(*s.bridge)[QStringLiteral("videos")].toArray().size(), 0);
        QVERIFY(QFile::exists(store.filePath(QStringLiteral("notes.txt"))));
        QCOMPARE(ask(*s.bridge, "POST", QStringLiteral("/keep/%1?zembrin-signin=netscape").arg(kId)).status, 400);
        QCOMPARE(ask(*s.bridge, "POST", QStringLiteral("/keep/%1?zembrin-signin=firefox").arg(kId)).status, 200);
        QCOMPARE(keepEnds(*s.bridge, kId), QStringLiteral("kept 100"));
        const QStringList resolves = s.bridge->requestLines().filter(QStringLiteral("RESOLVE ") + kId);
        QVERIFY2(resolves.size() == 1 && resolves[0].contains(QStringLiteral("signin=firefox")), qPrintable(s.bridgeLog()));

        QTemporaryDir catalog;
        LocalService plain(catalog.path());
        QVERIFY(plain.isRunning());
        QCOMPARE(ask(plain, "GET", QString::fromLatin1(wire::kKeptRoute)).status, 200);
        const QJsonObject none = listing(plain);
        QVERIFY(none[QStringLiteral("videos")].isArray());
        QCOMPARE(none[QStringLiteral("videos")].toArray().size(), 0);
        QCOMPARE(none[QStringLiteral("total")].toInteger(), 0);
    }
};

QTEST_MAIN(TestKeptList)
#include "test_keptlist.moc"
