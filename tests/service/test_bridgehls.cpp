// A live stream's answer (an HLS playlist) through the bridge: the bridge serves the playlists
// rewritten so that the engine asks only the bridge, and relays the segments like other media,
// resolving afresh when an address expires. The media host (tests/service/media_site.py) logs
// every request with its user agent; loads go through the real control panel and libmpv.
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "service/BridgeOnSite.h"
#include "support/TestFiles.h"

namespace {
const QString kId = QStringLiteral("LiveClip001");
const QString kTitle = QStringLiteral("生放送 <hls>");
// What the stand-in resolver tells the bridge to send: a request with any other user agent came
// from somewhere else (libmpv's own is "libmpv" or "Lavf").
const QString kBridgeAgent = QStringLiteral(" StandIn/1.0");

// The status, type and body of a GET of url, "STATUS TYPE\nBODY" (empty when there is no answer).
QString get(const QString &url) {
    QProcess p;
    p.start(QStringLiteral("python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys, urllib.request, urllib.error\n"
                            "try: r = urllib.request.urlopen(sys.argv[1], timeout=60)\n"
                            "except urllib.error.HTTPError as e: r = e\n"
                            "print(r.status, r.headers.get('Content-Type'))\n"
                            "print(r.read(4096).decode(errors='replace'))\n"),
             url});
    p.waitForFinished(90000);
    return QString::fromUtf8(p.readAllStandardOutput().trimmed());
}
int statusOf(const QString &url) { return get(url).section(QLatin1Char(' '), 0, 0).toInt(); }
}  // namespace

class TestBridgeHls : public QObject {
    Q_OBJECT

    QTemporaryDir m_media, m_tools;

    // shape: "hls" (a master playlist over a finished media playlist) or "live" (a media
    // playlist that grows every 2 s, without an end).
    void start(BridgeOnSite &s, int life, const QString &mode, const QString &shape = QStringLiteral("hls")) {
        s.start(m_media, m_tools, kTitle, life, mode, shape);
    }
    // After an expiry: the picture moves, the host refused between minRefused and 2 requests,
    // the fresh resolve's playlist was read and no third resolve happened, every request came
    // from the bridge, and the retry was logged.
    static void playsOnFromOneFreshResolve(BridgeOnSite &s, MovieEngine &e, int minRefused, const QString &freshPlaylist) {
        QSignalSpy frames(&e, &MovieEngine::frameReady);
        QVERIFY(frames.wait(10000));
        QCOMPARE(e.Phase(), LoadPhase::Open);
        QVERIFY2(s.site->refused() >= minRefused && s.site->refused() <= 2, qPrintable(s.siteLog()));
        QVERIFY2(s.site->count(freshPlaylist) >= 1, qPrintable(s.siteLog()));
        QVERIFY2(s.site->count(QStringLiteral("/m/t3/")) == 0, qPrintable(s.siteLog()));
        QCOMPARE(s.site->requests().filter(kBridgeAgent).size(), s.site->requests().size());
        QVERIFY(s.bridge->requestLines().filter(QStringLiteral("RETRY ") + kId + QStringLiteral(" hls 403")).size() > 0);
    }

private slots:
    void initTestCase() {
        for (const char *tool : {"ffmpeg", "python3"})
            QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(), tool);
        // 90 s in 2 s segments: a seek to 80 % lies far past the 30 s read ahead. The master
        // playlist names the media playlist relative to itself, as the live service's do.
        QVERIFY(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("testsrc=size=160x120:rate=25"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                        QStringLiteral("-i"), QStringLiteral("sine=frequency=440:sample_rate=44100"), QStringLiteral("-t"),
                        QStringLiteral("90"), QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                        QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                        QStringLiteral("-g"), QStringLiteral("25"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                        QStringLiteral("-f"), QStringLiteral("hls"), QStringLiteral("-hls_time"), QStringLiteral("2"),
                        QStringLiteral("-hls_list_size"), QStringLiteral("0"), QStringLiteral("-hls_segment_filename"),
                        m_media.filePath(QStringLiteral("seg%d.ts")), m_media.filePath(QStringLiteral("live.m3u8"))}));
        QVERIFY(writeFile(m_media.filePath(QStringLiteral("master.m3u8")),
                          "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=400000,RESOLUTION=160x120\nlive.m3u8\n"));
        // Playlists the bridge must not serve.
        QByteArray big("#EXTM3U\n");
        while (big.size() <= (4 << 20)) big += "# filler filler filler filler filler filler filler filler\n";
        QVERIFY(writeFile(m_media.filePath(QStringLiteral("big.m3u8")), big + "seg0.ts\n"));
        QVERIFY(writeFile(m_media.filePath(QStringLiteral("page.m3u8")), "<html>#EXTM3U\nseg0.ts</html>\n"));
        QVERIFY(writeFile(m_media.filePath(QStringLiteral("file.m3u8")), "#EXTM3U\n#EXTINF:2,\nfile:///etc/passwd\n"));
    }

    // The live stream plays and seeks, and the media host hears from the bridge alone: every
    // playlist and segment the engine reads is the bridge's. A token it never handed out is 404.
    void playsThroughTheBridgeAlone() {
        BridgeOnSite s;
        start(s, 0, QStringLiteral("ok"));
        if (QTest::currentTestFailed()) return;
        BridgedLoad l;
        QVERIFY(l.loadAndPlay(kId));
        QVERIFY(l.playsOnFromTheMiddle(6));
        QCOMPARE(l.boxes.take(), QStringList());

        const QStringList seen = s.site->requests();
        QVERIFY2(s.site->count(QStringLiteral("/master.m3u8 200 ")) >= 1, qPrintable(s.siteLog()));
        QVERIFY2(s.site->count(QStringLiteral("/live.m3u8 200 ")) >= 1, qPrintable(s.siteLog()));
        QVERIFY2(s.site->count(QStringLiteral(".ts 20")) >= 3, qPrintable(s.siteLog()));
        QCOMPARE(seen.filter(kBridgeAgent).size(), seen.size());
        QCOMPARE(s.site->refused(), 0);
        // The engine asked the bridge for each of them.
        QVERIFY(s.bridge->countRequests(QStringLiteral("GET /v/") + kId + QStringLiteral("?zembrin-hls=")) >= 4);

        const QString movie = s.bridge->origin() + QStringLiteral("/v/") + kId;
        // What the engine read: HLS by its type, and every address in it one of the bridge's.
        const QStringList served = get(movie).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(served.value(0), QStringLiteral("200 application/vnd.apple.mpegurl"));
        QCOMPARE(served.value(1), QStringLiteral("#EXTM3U"));
        const QStringList addresses = served.mid(1).filter(QRegularExpression(QStringLiteral("^[^#]")));
        QCOMPARE(addresses.size(), 1);
        QVERIFY2(addresses[0].startsWith(QStringLiteral("/v/") + kId + QStringLiteral("?zembrin-hls=")), qPrintable(addresses[0]));
        QCOMPARE(statusOf(movie + QStringLiteral("?zembrin-hls=999999")), 404);
        QCOMPARE(statusOf(movie + QStringLiteral("?zembrin-hls=") + s.site->origin() + QStringLiteral("/m/t1/seg1.ts")), 404);
        QCOMPARE(statusOf(s.bridge->origin() + QStringLiteral("/v/OtherClip01?zembrin-hls=1")), 404);
    }

    // Paused past its addresses' life, then sent far past what was read ahead: the segment's
    // address is refused, the bridge resolves once afresh, finds the same segment in the fresh
    // playlists, and the picture moves again.
    void expiredSegmentGoesOnAfterAPause() {
        constexpr int kLife = 8;
        BridgeOnSite s;
        start(s, kLife, QStringLiteral("ok"));
        if (QTest::currentTestFailed()) return;
        BridgedLoad l;
        MovieEngine &e = l.engine;
        QVERIFY(l.loadAndPlay(kId));
        QVERIFY(l.pauseUntilExpired(kLife));
        l.seekAndPlay(0.8);
        const double target = e.State().duration * 0.8;
        QTRY_VERIFY_WITH_TIMEOUT(e.State().timePos > target + 1, 30000);
        // One refused address (two when a second request was already under way), one fresh
        // resolve; the segments after it are moved to it without asking for their old addresses.
        // The fresh resolve's playlists were read by the bridge to find the segment again.
        playsOnFromOneFreshResolve(s, e, 1, QStringLiteral("/m/t2/live.m3u8 200 "));
        QCOMPARE(l.boxes.take(), QStringList());
    }

    // A live stream whose addresses expire while it plays: the playlist that the engine reads
    // again every 2 s (or a segment) is refused once, the bridge resolves afresh, and the
    // stream plays on from the fresh playlists.
    void expiredLiveStreamPlaysOn() {
        constexpr int kLife = 10;
        BridgeOnSite s;
        start(s, kLife, QStringLiteral("ok"), QStringLiteral("live"));
        if (QTest::currentTestFailed()) return;
        BridgedLoad l;
        MovieEngine &e = l.engine;
        QVERIFY(l.loadAndPlay(kId));
        QTRY_VERIFY_WITH_TIMEOUT(s.site->refused() > 0, 60000);
        const double at = e.State().timePos;
        QTRY_VERIFY_WITH_TIMEOUT(e.State().timePos > at + 2, 30000);
        // Requests already under way when the address died may be refused too; one resolve.
        playsOnFromOneFreshResolve(s, e, 0, QStringLiteral("/m/t2/window.m3u8 200 "));
        QCOMPARE(l.boxes.take(), QStringList());
    }

    // Expired while paused, and the fresh resolve's addresses refused too: the Player shows why
    // and stops, whatever its loop says; the host hears at most the bound of refused requests.
    void freshAddressesRefusedTooEndTheStream() {
        constexpr int kLife = 6;
        BridgeOnSite s;
        start(s, kLife, QStringLiteral("first"));
        if (QTest::currentTestFailed()) return;
        BridgedLoad l;  // the Player loops by default
        MovieEngine &e = l.engine;
        QVERIFY(l.loadAndPlay(kId));
        QVERIFY(l.pauseUntilExpired(kLife));
        l.seekAndPlay(0.8);
        QTRY_VERIFY_WITH_TIMEOUT(e.Phase() == LoadPhase::Failed, 30000);
        QVERIFY(!e.ErrorText().isEmpty());
        const int asked = s.bridge->countRequests(QStringLiteral("GET /v/"));
        QTest::qWait(3000);  // a loop that opened the stream again would ask at once, and often
        QVERIFY2(s.bridge->countRequests(QStringLiteral("GET /v/")) <= asked + 2,
                 qPrintable(s.bridgeLog()));
        QVERIFY2(s.site->refused() >= 2 && s.site->refused() <= kMaxFailures, qPrintable(s.siteLog()));
        QCOMPARE(s.site->count(QStringLiteral("/m/t3/")), 0);
        // The fresh playlist's refusal is counted and logged like any failed request.
        QVERIFY2(s.bridge->requestLines().filter(QStringLiteral(" hls 403 ")).filter(QStringLiteral("gave up")).size() > 0,
                 qPrintable(s.bridgeLog()));
        QCOMPARE(e.Phase(), LoadPhase::Failed);
        l.boxes.take();
    }

    // A playlist the bridge will not serve is a 502 that says why, and no retry.
    void badPlaylistIsRefused_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("why");
        QTest::newRow("over 4 MiB") << QStringLiteral("big.m3u8") << QStringLiteral("larger than 4 MiB");
        QTest::newRow("not a playlist") << QStringLiteral("page.m3u8") << QStringLiteral("no HLS playlist");
        QTest::newRow("a file address") << QStringLiteral("file.m3u8") << QStringLiteral("not http or https: file:");
    }
    void badPlaylistIsRefused() {
        QFETCH(QString, file);
        QFETCH(QString, why);
        BridgeOnSite s;
        start(s, 0, QStringLiteral("ok"), file);
        if (QTest::currentTestFailed()) return;
        const QString answer = get(s.bridge->origin() + QStringLiteral("/v/") + kId);
        QVERIFY2(answer.startsWith(QStringLiteral("502 ")) && answer.contains(why), qPrintable(answer));
        QCOMPARE(s.site->count(QStringLiteral("/") + file + QStringLiteral(" 200 ")), 1);
        QCOMPARE(s.bridge->requestLines().filter(QStringLiteral("RETRY")).size(), 0);
    }

    // A host that refuses every request: the Load fails with a reason, the host is asked a
    // bounded number of times, a second apart, and the bridge says it gave up.
    void refusingHostFailsWithinTheBounds() {
        BridgeOnSite s;
        start(s, 0, QStringLiteral("refuse"));
        if (QTest::currentTestFailed()) return;
        BridgedLoad l;  // the Player loops by default
        MovieEngine &e = l.engine;
        l.load(kId);
        QTRY_VERIFY_WITH_TIMEOUT(e.Phase() == LoadPhase::Failed, 60000);
        QVERIFY(!e.ErrorText().isEmpty());
        QTest::qWait(3000);  // a loop that opened the movie again would ask at once, and often
        QVERIFY2(s.site->refused() >= 1 && s.site->refused() <= 2, qPrintable(s.siteLog()));
        QCOMPARE(s.site->requests().size(), s.site->refused());
        const QList<double> at = s.site->refusedAt();
        for (qsizetype i = 1; i < at.size(); ++i) QVERIFY2(at[i] - at[i - 1] >= 0.9, qPrintable(s.siteLog()));
        QVERIFY(s.bridge->requestLines().filter(QStringLiteral("hls 403")).filter(QStringLiteral("gave up")).size() > 0);
        QCOMPARE(e.Phase(), LoadPhase::Failed);
        l.boxes.take();
    }
};

QTEST_MAIN(TestBridgeHls)
#include "test_bridgehls.moc"
