// The service's edges, asked over plain HTTP: the bridge in front of the tests' media site
// (tests/service/media_site.py, logging every request it sees) and a catalog folder. Each
// test holds one rule that a small slip in the service would break without a word.
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <httplib.h>

#include "bridge/HostHealth.h"
#include "service/BridgeOnSite.h"
#include "support/TestFiles.h"

namespace {
const QString kId = QStringLiteral("EdgeClip001");
const QString kTitle = QStringLiteral("縁");

QByteArray vtt(const QByteArray &text) { return "WEBVTT\n\n00:00:00.000 --> 00:01:00.000\n" + text + "\n"; }

QByteArray noise(qsizetype size) {
    QByteArray out(size, Qt::Uninitialized);
    QRandomGenerator gen(7);
    for (char &c : out) c = char(gen.generate() & 0xff);
    return out;
}

struct Answer {
    int status = 0;  // 0: no answer at all
    std::string body;
    httplib::Headers headers;
    std::string header(const char *name) const {
        const auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

Answer ask(quint16 port, const std::string &path, const std::string &range = {}, bool head = false) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(60);
    httplib::Headers headers;
    if (!range.empty()) headers.emplace("Range", range);
    const auto r = head ? client.Head(path, headers) : client.Get(path, headers);
    if (!r) return {};
    return {r->status, r->body, r->headers};
}

std::string moviePath(const QString &query = {}) {
    return ("/v/" + kId + (query.isEmpty() ? QString() : QLatin1Char('?') + query)).toStdString();
}

// The tracks a HEAD names, in the order they are numbered.
QStringList tracksOf(const Answer &head) {
    return QString::fromStdString(head.header("Zembrin-Captions")).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

bool isNote(const Answer &a) { return a.status == 200 && a.body.rfind("WEBVTT\n\nNOTE ", 0) == 0 && a.body.find("-->") == std::string::npos; }
}  // namespace

class TestBridgeEdges : public QObject {
    Q_OBJECT

    QTemporaryDir m_media, m_tools;

    Answer caption(BridgeOnSite &s, int n) {
        return ask(s.bridge->port(), moviePath(QStringLiteral("zembrin-caption=%1").arg(n)));
    }

private slots:
    void initTestCase() {
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty(), "python3");
        // The relay passes bytes on as they come: no media file needs to be a movie here.
        QVERIFY(writeFile(m_media.filePath(QStringLiteral("both.mp4")), noise(2 << 20)));
        QVERIFY(writeFile(m_media.filePath(QStringLiteral("audio.m4a")), noise(1000)));
        for (int h : {1080, 720, 480, 360})
            QVERIFY(writeFile(m_media.filePath(QStringLiteral("video%1.mp4").arg(h)), noise(1000)));
        QVERIFY(WriteCaptionTracks(m_media.path()));
        QVERIFY(writeFile(m_media.filePath(QStringLiteral("crlf.vtt")),
                          "WEBVTT\r\n\r\n00:00:00.000 --> 00:01:00.000\r\nCR LF\r\n"));
        for (int n : {0, 1})
            QVERIFY(writeFile(m_media.filePath(QStringLiteral("found%1.jpg").arg(n)), "\xFF\xD8\xFF picture"));
    }

    // The bridge's captions: the WebVTT one of the formats offered (the host sends each format as
    // asked), CR LF line ends taken as WebVTT's own, a track past the list answered without cues,
    // a refused track asked for once a Load and again in the next, and a host answering 429
    // asked again a second later.
    void bridgeCaptions() {
        BridgeOnSite s;
        s.start(m_media, m_tools, kTitle, 0, QStringLiteral("ok"), QStringLiteral("single+captions:refused,busy,crlf"));
        if (QTest::currentTestFailed()) return;
        const quint16 port = s.bridge->port();
        const Answer head = ask(port, moviePath(), {}, true);
        QCOMPARE(head.status, 200);
        const QStringList tracks = tracksOf(head);
        for (const char *t : {"ja:made", "de:made", "ru:made", "sv:made"})
            QVERIFY2(tracks.contains(QLatin1String(t)), qPrintable(tracks.join(',')));

        const Answer ja = caption(s, int(tracks.indexOf(QStringLiteral("ja:made"))));
        QCOMPARE(QByteArray::fromStdString(ja.body), vtt("ja の字幕"));
        QVERIFY2(s.site->requests().filter(QStringLiteral("/ja.vtt?fmt=vtt ")).size() == 1, qPrintable(s.siteLog()));
        const Answer crlf = caption(s, int(tracks.indexOf(QStringLiteral("sv:made"))));
        QCOMPARE(QByteArray::fromStdString(crlf.body), readFile(m_media.filePath(QStringLiteral("crlf.vtt"))));

        const Answer past = caption(s, int(tracks.size()));
        QVERIFY2(isNote(past) && past.body.find("no such caption") != std::string::npos, past.body.c_str());
        QVERIFY(caption(s, 0).status == 200);  // and the service still answers

        const int de = int(tracks.indexOf(QStringLiteral("de:made")));
        QVERIFY(isNote(caption(s, de)));
        QVERIFY(isNote(caption(s, de)));
        QCOMPARE(s.site->count(QStringLiteral("/refused-de.vtt")), 1);
        QCOMPARE(ask(port, moviePath(), {}, true).status, 200);  // the next Load
        QVERIFY(isNote(caption(s, de)));
        QCOMPARE(s.site->count(QStringLiteral("/refused-de.vtt")), 2);

        const int ru = int(tracks.indexOf(QStringLiteral("ru:made")));
        QVERIFY(isNote(caption(s, ru)));
        QElapsedTimer since;
        since.start();
        QVERIFY(isNote(caption(s, ru)));  // waits out the pause after a failure, then asks again
        QCOMPARE(s.site->count(QStringLiteral("/busy-ru.vtt")), 2);
        QVERIFY2(since.elapsed() >= 800, qPrintable(QString::number(since.elapsed())));
    }

    // Catalog mode: a caption over 4 MiB is answered without cues, as is a track past the list.
    void catalogCaptions() {
        QTemporaryDir catalog;
        QVERIFY(writeFile(catalog.filePath(kId + QStringLiteral(".mp4")), noise(1000)));
        QVERIFY(writeFile(catalog.filePath(kId + QStringLiteral(".ja.vtt")), vtt("小さい")));
        QVERIFY(writeFile(catalog.filePath(kId + QStringLiteral(".ko.vtt")), vtt(QByteArray((4 << 20) + 16, 'a'))));
        LocalService service(catalog.path());
        QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
        const Answer head = ask(service.port(), moviePath(), {}, true);
        QCOMPARE(tracksOf(head), (QStringList{"ja:made", "ko:made"}));
        const auto at = [&](int n) { return ask(service.port(), moviePath(QStringLiteral("zembrin-caption=%1").arg(n))); };
        QCOMPARE(QByteArray::fromStdString(at(0).body), vtt("小さい"));
        const Answer big = at(1);
        QVERIFY2(isNote(big) && big.body.size() < 200, big.body.substr(0, 80).c_str());
        const Answer past = at(2);
        QVERIFY2(isNote(past) && past.body.find("no such caption") != std::string::npos, past.body.c_str());
        QCOMPARE(at(0).status, 200);
    }

    // A media host answering 429 throttles: the bridge neither takes it for an expired address
    // nor resolves afresh; the one request is all the host sees.
    void aThrottlingHostIsNotAskedAgain() {
        BridgeOnSite s;
        s.start(m_media, m_tools, kTitle, 0, QStringLiteral("busy"), QStringLiteral("single"));
        if (QTest::currentTestFailed()) return;
        const Answer a = ask(s.bridge->port(), moviePath(), "bytes=0-999");
        QVERIFY2(a.status >= 400, qPrintable(QString::number(a.status)));
        QTest::qWait(1500);
        QCOMPARE(s.site->count(QStringLiteral(" 429 ")), 1);
        const QStringList retries = s.bridge->requestLines().filter(QStringLiteral("RETRY "));
        QVERIFY2(retries.size() == 1 && retries.first().contains(QStringLiteral("gave up")), qPrintable(retries.join('\n')));
    }

    // Which refusals are taken for the host's clock at a held-back start (the same address
    // asked again) rather than a dead address: a plain 403 with no bytes, within the edge.
    void startTimeEdge_data() {
        QTest::addColumn<long long>("opensAt");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("gotBytes");
        QTest::addColumn<long long>("afterMs");
        QTest::addColumn<bool>("edge");
        const long long at = 1800000000;
        const long long edgeMs = std::chrono::milliseconds(HostHealth::kStartEdge).count();
        QTest::newRow("refused at the start") << at << 403 << false << 0LL << true;
        QTest::newRow("refused 1.5 s after") << at << 403 << false << 1500LL << true;
        QTest::newRow("refused before it") << at << 403 << false << -800LL << true;
        QTest::newRow("refused past the edge") << at << 403 << false << edgeMs << false;
        QTest::newRow("not held back") << 0LL << 403 << false << 0LL << false;
        QTest::newRow("gave bytes first") << at << 403 << true << 0LL << false;
        QTest::newRow("throttled") << at << 429 << false << 0LL << false;
        QTest::newRow("cut off") << at << 0 << false << 0LL << false;
        QTest::newRow("gone") << at << 410 << false << 0LL << false;
    }
    void startTimeEdge() {
        QFETCH(long long, opensAt);
        QFETCH(int, status);
        QFETCH(bool, gotBytes);
        QFETCH(long long, afterMs);
        QFETCH(bool, edge);
        Relay::Failure failure;
        failure.status = status;
        failure.gotBytes = gotBytes;
        failure.retryable = true;
        QCOMPARE(HostHealth::AtStartEdge(opensAt, failure, opensAt * 1000 + afterMs), edge);
    }

    // Five failed requests end that Load, not the ID: the next Load's HEAD starts it afresh.
    void failuresEndWithTheLoad() {
        BridgeOnSite s;
        s.start(m_media, m_tools, kTitle, 0, QStringLiteral("ok"), QStringLiteral("single"), QStringLiteral("cut=1000"));
        if (QTest::currentTestFailed()) return;
        ask(s.bridge->port(), moviePath(), "bytes=0-99999");
        QTRY_VERIFY_WITH_TIMEOUT(!s.bridge->requestLines().filter(QStringLiteral("failures=%1 gave up").arg(kMaxFailures)).isEmpty(), 60000);
        QCOMPARE(ask(s.bridge->port(), moviePath(), {}, true).status, 200);
        const Answer next = ask(s.bridge->port(), moviePath(), "bytes=0-499");
        QCOMPARE(next.status, 206);
        QCOMPARE(int(next.body.size()), 500);
    }

    // An address that expired is resolved afresh, and the fresh one has a start time of its own:
    // the bridge waits for it rather than asking early and taking the refusal for a dead address;
    // when the host's clock opens it late, the fresh address is asked again, not given up.
    void aFreshAddressWaitsForItsStart_data() {
        QTest::addColumn<QString>("habits");
        QTest::addColumn<int>("afterMs");  // from the first answer to the second ask
        QTest::addColumn<int>("refused");  // -1: some, as the late clock has it
        QTest::newRow("on time") << QStringLiteral("wait=2") << 4500 << 1;  // the expired address alone
        // Expired while its start time's edge still runs: it gave bytes, so it was open, and
        // its refusal is taken for the expiry it is, not for the host's clock.
        QTest::newRow("expired within the edge") << QStringLiteral("wait=2") << 2500 << 1;
        QTest::newRow("host's clock 1.5 s late") << QStringLiteral("wait=2,late=1.5") << 4500 << -1;
    }
    void aFreshAddressWaitsForItsStart() {
        QFETCH(QString, habits);
        QFETCH(int, afterMs);
        QFETCH(int, refused);
        BridgeOnSite s;
        s.start(m_media, m_tools, kTitle, 2, QStringLiteral("ok"), QStringLiteral("single"), habits);
        if (QTest::currentTestFailed()) return;
        const Answer first = ask(s.bridge->port(), moviePath(), "bytes=0-499");
        QCOMPARE(first.status, 206);
        // The first address lives 2 s once open.
        QElapsedTimer since;
        since.start();
        QVERIFY(QTest::qWaitFor([&since, afterMs] { return since.elapsed() > afterMs; }, 10000));
        const Answer again = ask(s.bridge->port(), moviePath(), "bytes=500-999");
        QVERIFY2(again.status == 206, qPrintable(s.siteLog() + '\n' + s.bridgeLog()));
        QCOMPARE(int(again.body.size()), 500);
        QVERIFY2(s.bridge->requestLines().filter(QStringLiteral("gave up")).isEmpty(), qPrintable(s.bridgeLog()));
        QVERIFY2(s.bridge->countRequests(QStringLiteral("RESOLVE ")) == 2, qPrintable(s.bridgeLog()));
        if (refused >= 0) QVERIFY2(s.site->refused() == refused, qPrintable(s.siteLog()));
    }

    // What counts as bytes flowing between failures: a request that gave 256 KiB does, so cuts
    // after 300 kB never add up to the bound; one of 200 kB does not, so they do.
    void bytesThatCountAsFlowing_data() {
        QTest::addColumn<int>("cut");
        QTest::addColumn<bool>("whole");
        QTest::newRow("cut after 300 kB: flowing") << 300000 << true;
        QTest::newRow("cut after 200 kB: not") << 200000 << false;
    }
    void bytesThatCountAsFlowing() {
        QFETCH(int, cut);
        QFETCH(bool, whole);
        BridgeOnSite s;
        s.start(m_media, m_tools, kTitle, 0, QStringLiteral("ok"), QStringLiteral("single"), QStringLiteral("cut=%1").arg(cut));
        if (QTest::currentTestFailed()) return;
        const Answer a = ask(s.bridge->port(), moviePath());
        const bool gaveUp = !s.bridge->requestLines().filter(QStringLiteral("gave up")).isEmpty();
        QVERIFY2(gaveUp != whole, qPrintable(s.bridgeLog()));
        QCOMPARE(a.body.size() == size_t(2 << 20), whole);
    }

    // The bridge's own --max-height bounds the heights it names and the picture it serves.
    void maxHeightTakesEffect() {
        MediaSite site(m_media.path(), 0, QStringLiteral("ok"));
        QVERIFY(site.port);
        const QString resolver = MediaSite::writeResolver(m_tools.filePath(QStringLiteral("heights")), site.origin(),
                                                          QStringLiteral("heights:1080,720,480,360"), kTitle);
        LocalService bridge(LocalService::Bridge{site.origin() + QStringLiteral("/watch?v={id}"), resolver,
                                                 {QStringLiteral("--max-height"), QStringLiteral("480")}});
        QVERIFY2(bridge.isRunning(), qPrintable(bridge.errorString()));
        const Answer head = ask(bridge.port(), moviePath(), {}, true);
        QCOMPARE(head.status, 200);
        QCOMPARE(QString::fromStdString(head.header("Zembrin-Heights")), QStringLiteral("480,360"));
        QCOMPARE(ask(bridge.port(), moviePath(), "bytes=0-99").status, 206);
        QVERIFY2(site.count(QStringLiteral("/video480.mp4 ")) == 1 && site.count(QStringLiteral("/video1080.mp4 ")) == 0,
                 qPrintable(site.requests().join('\n')));
    }

    // A search's picture comes from the host the resolver named, never through a redirect.
    void aPictureIsNotRedirected() {
        MediaSite site(m_media.path(), 0, QStringLiteral("ok"));
        QVERIFY(site.port);
        const QString resolver = MediaSite::writeSearchResolver(m_tools.filePath(QStringLiteral("search")), site.origin(),
                                                                m_tools.filePath(QStringLiteral("argv.log")), kTitle);
        LocalService bridge(LocalService::Bridge{site.origin() + QStringLiteral("/watch?v={id}"), resolver, {}});
        QVERIFY2(bridge.isRunning(), qPrintable(bridge.errorString()));
        QCOMPARE(ask(bridge.port(), "/search?q=moved%20picture").status, 200);
        QCOMPARE(ask(bridge.port(), "/thumb/Found000001").status, 200);
        QCOMPARE(ask(bridge.port(), "/thumb/Found000000").status, 502);
        QCOMPARE(site.count(QStringLiteral("/pic/found0.jpg")), 0);
        QCOMPARE(site.count(QStringLiteral("/pic/moved.jpg 302")), 1);
    }
};

QTEST_MAIN(TestBridgeEdges)
#include "test_bridgeedges.moc"
