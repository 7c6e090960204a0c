// Live videos whose picture and sound come apart and whose media addresses expire: the bridge in
// front of a media host of the test's own (tests/service/media_site.py, counting every media
// request) with a stand-in resolver printing the live service's JSON. Loads go through the real
// control panel and libmpv.
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "platform/Http.h"
#include "service/BridgeOnSite.h"
#include "support/TestFiles.h"

namespace {
const QString kId = QStringLiteral("SplitClip01");
const QString kTitle = QStringLiteral("分かれた & 流れ");

bool hasAudioTrack(const MovieEngine &e) {
    return const_cast<MovieEngine &>(e).PropertyText("track-list").contains(QStringLiteral("\"type\":\"audio\""));
}
}  // namespace

class TestBridgeStreams : public QObject {
    Q_OBJECT

    QTemporaryDir m_media, m_tools;

    void start(BridgeOnSite &s, int life, const QString &mode, const QString &shape, const QString &habits = {}) {
        s.start(m_media, m_tools, kTitle, life, mode, shape, habits);
    }

private slots:
    void initTestCase() {
        for (const char *tool : {"ffmpeg", "python3"})
            QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(), tool);
        const QString pattern = QStringLiteral("testsrc=size=160x120:rate=25");
        const QString tone = QStringLiteral("sine=frequency=440:sample_rate=44100");
        // Long and large enough (noise keeps it at about 2 Mbit/s, some 30 MB) that a seek to 80 %
        // lies far past what is read ahead (30 s, and the relay's and the demuxer's bytes): a small
        // file is all read at the first request, and the seek then asks the host for nothing.
        QVERIFY(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), pattern, QStringLiteral("-t"),
                        QStringLiteral("120"), QStringLiteral("-vf"), QStringLiteral("noise=alls=40:allf=t"),
                        QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                        QStringLiteral("ultrafast"), QStringLiteral("-b:v"), QStringLiteral("2M"),
                        QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-g"),
                        QStringLiteral("25"), QStringLiteral("-an"), m_media.filePath(QStringLiteral("video.mp4"))}));
        QVERIFY(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), tone, QStringLiteral("-t"),
                        QStringLiteral("120"), QStringLiteral("-vn"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                        m_media.filePath(QStringLiteral("audio.m4a"))}));
        QVERIFY(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), pattern, QStringLiteral("-f"),
                        QStringLiteral("lavfi"), QStringLiteral("-i"), tone, QStringLiteral("-t"), QStringLiteral("10"),
                        QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                        m_media.filePath(QStringLiteral("both.mp4"))}));
    }

    // Picture and sound apart, or together in one format: either plays as one movie, seeks, and
    // the Load records the title.
    void playsSeeksAndRecords_data() {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("separate streams") << QStringLiteral("split")
                                          << QStringList{QStringLiteral("/video.mp4 "), QStringLiteral("/audio.m4a ")};
        QTest::newRow("one format") << QStringLiteral("single") << QStringList{QStringLiteral("/both.mp4 ")};
    }
    void playsSeeksAndRecords() {
        QFETCH(QString, shape);
        QFETCH(QStringList, files);
        BridgeOnSite s;
        start(s, 0, QStringLiteral("ok"), shape);
        if (QTest::currentTestFailed()) return;
        BridgedLoad l;
        MovieEngine &e = l.engine;
        l.load(kId);
        QCOMPARE(l.boxes.take(), QStringList());
        QTRY_VERIFY_WITH_TIMEOUT(e.Phase() == LoadPhase::Open && e.State().timePos > 0.5, 30000);
        for (const QString &file : files) QVERIFY2(s.site->count(file) > 0, qPrintable(file));
        QCOMPARE(e.SoundUrl().isEmpty(), shape != QLatin1String("split"));
        QVERIFY(hasAudioTrack(e));
        QVERIFY(l.playsOnFromTheMiddle(5));
        QCOMPARE(l.panel.recorded(), 1);
        QCOMPARE(l.panel.rows()->topLevelItem(0)->text(1), kTitle);
        QCOMPARE(s.site->refused(), 0);
    }

    // Paused past its addresses' life, then sent far past what was read ahead: the bridge resolves
    // afresh and the movie goes on, with a bounded number of refused requests.
    void expiredAddressesGoOnAfterAPause() {
        constexpr int kLife = 8;
        BridgeOnSite s;
        start(s, kLife, QStringLiteral("ok"), QStringLiteral("split"));
        if (QTest::currentTestFailed()) return;
        BridgedLoad l;
        MovieEngine &e = l.engine;
        QVERIFY(l.loadAndPlay(kId));
        QVERIFY(l.pauseUntilExpired(kLife));
        const int before = s.site->requests().size();
        l.seekAndPlay(0.8);
        const double target = e.State().duration * 0.8;
        QTRY_VERIFY_WITH_TIMEOUT(e.State().timePos > target + 1, 30000);
        QCOMPARE(e.Phase(), LoadPhase::Open);
        QVERIFY(hasAudioTrack(e));
        QVERIFY2(s.site->refused() > 0, qPrintable(s.siteLog()));
        QVERIFY2(s.site->refused() <= kMaxFailures, qPrintable(s.siteLog()));
        QVERIFY2(s.site->requests().size() - before <= 4 * kMaxFailures, qPrintable(s.siteLog()));
        QVERIFY(s.bridge->requestLines().filter(QStringLiteral("RETRY ") + kId).size() > 0);
        QCOMPARE(l.boxes.take(), QStringList());
    }

    // Expired while paused, and the fresh address refused too: the Player shows why and stops,
    // whatever its loop says, and neither the host nor the bridge is asked again and again.
    void freshAddressRefusedTooEndsTheMovie() {
        constexpr int kLife = 6;
        BridgeOnSite s;
        start(s, kLife, QStringLiteral("first"), QStringLiteral("split"));
        if (QTest::currentTestFailed()) return;
        BridgedLoad l;  // the Player loops by default
        MovieEngine &e = l.engine;
        QVERIFY(l.loadAndPlay(kId));
        QVERIFY(e.State().loop);
        QVERIFY(l.pauseUntilExpired(kLife));
        l.seekAndPlay(0.8);
        QTRY_VERIFY_WITH_TIMEOUT(e.Phase() == LoadPhase::Failed, 30000);
        QVERIFY(!e.ErrorText().isEmpty());
        const int asked = s.bridge->countRequests(QStringLiteral("GET /v/"));
        QTest::qWait(3000);  // a loop that opened the movie again would ask at once, and often
        // Lines are logged as requests end: the picture's and the sound's under way may follow.
        QVERIFY2(s.bridge->countRequests(QStringLiteral("GET /v/")) <= asked + 2,
                 qPrintable(s.bridgeLog()));
        QVERIFY2(s.site->refused() <= kMaxFailures, qPrintable(s.siteLog()));
        QCOMPARE(e.Phase(), LoadPhase::Failed);
        l.boxes.take();
    }

    // The host holds the media back for its pre-roll (403 until then): the bridge asks for
    // nothing before that time, so the movie plays with no request refused.
    void waitsForTheStartTime() {
        BridgeOnSite s;
        start(s, 0, QStringLiteral("ok"), QStringLiteral("split"), QStringLiteral("wait=3"));
        if (QTest::currentTestFailed()) return;
        BridgedLoad l;
        MovieEngine &e = l.engine;
        l.load(kId);
        // The Player counts the wait down, then plays.
        QTRY_VERIFY_WITH_TIMEOUT(e.NoticeText().startsWith(QStringLiteral("再生まであと ")), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(e.Phase() == LoadPhase::Open && e.State().timePos > 0.5, 30000);
        QCOMPARE(e.NoticeText(), QString());
        QCOMPARE(l.panel.recorded(), 1);
        QVERIFY2(s.site->count(QStringLiteral("/video.mp4 ")) > 0, qPrintable(s.siteLog()));
        QVERIFY2(s.site->refused() == 0, qPrintable(s.siteLog()));
        // A player that asks at once, without a countdown of its own: the bridge holds its
        // request until the start time rather than be refused.
        HttpOptions direct;
        bool gotBody = false;
        const HttpResult r = HttpGet((s.bridge->origin() + QStringLiteral("/v/OtherClip01")).toUtf8(), direct,
                                     [&gotBody](const char *, std::size_t) { return !(gotBody = true); });
        QVERIFY(gotBody);
        QCOMPARE(r.status, 200L);
        QVERIFY2(s.site->refused() == 0, qPrintable(s.siteLog()));
        QCOMPARE(l.boxes.take(), QStringList());
    }

    // The host's own clock opens the address 1.5 s after the start the resolver reported: the
    // first requests are refused, the bridge asks the same addresses again rather than resolve
    // afresh (a fresh resolve brings a pre-roll of its own), and the movie plays from one resolve.
    void playsThroughAHostClockRunningLate() {
        BridgeOnSite s;
        start(s, 0, QStringLiteral("ok"), QStringLiteral("split"), QStringLiteral("wait=2,late=1.5,issues"));
        if (QTest::currentTestFailed()) return;
        BridgedLoad l;
        const QString logs = QStringLiteral("%1\n%2");
        QVERIFY2(l.loadAndPlay(kId), qPrintable(logs.arg(s.siteLog(), s.bridgeLog())));
        QVERIFY2(s.site->refused() > 0, qPrintable(s.siteLog()));  // the clock was late indeed
        QVERIFY2(s.site->count(QStringLiteral("ISSUE ")) == 1, qPrintable(logs.arg(s.siteLog(), s.bridgeLog())));
        QVERIFY2(s.bridge->countRequests(QStringLiteral("RESOLVE ")) == 1, qPrintable(s.bridgeLog()));
        QVERIFY2(s.bridge->requestLines().filter(QStringLiteral("gave up")).isEmpty(), qPrintable(s.bridgeLog()));
        QVERIFY2(!s.bridge->requestLines().filter(QStringLiteral(" same address")).isEmpty(), qPrintable(s.bridgeLog()));
        QCOMPARE(l.boxes.take(), QStringList());
    }

    // A host that never opens a held-back address: asking it again is bounded by the failures
    // allowed, and the Load ends.
    void aHostThatNeverOpensIsGivenUp() {
        BridgeOnSite s;
        start(s, 0, QStringLiteral("refuse"), QStringLiteral("split"), QStringLiteral("wait=2"));
        if (QTest::currentTestFailed()) return;
        BridgedLoad l;
        MovieEngine &e = l.engine;
        l.load(kId);
        QTRY_VERIFY_WITH_TIMEOUT(e.Phase() == LoadPhase::Failed, 40000);
        QTRY_VERIFY_WITH_TIMEOUT(!s.bridge->requestLines().filter(QStringLiteral("gave up")).isEmpty(), 10000);
        const int refused = s.site->refused();
        QTest::qWait(3000);  // nothing more is asked of the host
        QVERIFY2(refused <= kMaxFailures && s.site->refused() == refused, qPrintable(s.siteLog()));
        l.boxes.take();
    }

    // Why the resolver could not give the video, in its own words: the box says what it always
    // said, and the Player shows the reason in Japanese; a resolver that cannot read the service
    // has its set-up offered.
    void saysWhyAVideoCannotPlay_data() {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("offer");
        // yt-dlp's lines (extractor/youtube/_video.py, extractor/common.py, YoutubeDL.py), cut
        // where the rest changes nothing; "\\n" parts the lines the stand-in prints.
        QTest::newRow("no network")
            << "error:Unable to download API page: HTTPSConnection(host='www.youtube.com', port=443): Failed to resolve "
               "'www.youtube.com' ([Errno -3] Temporary failure in name resolution)"
            << "インターネットに接続できません。ネットワークの接続を確かめてから、もう一度お試しください。" << false;
        QTest::newRow("private") << "error:Private video. Sign in if you've been granted access to this video. Use "
                                    "--cookies-from-browser or --cookies for the authentication."
                                 << "この動画は非公開のため再生できません。" << false;
        QTest::newRow("bot check")
            << "error:Sign in to confirm you\u2019re not a bot. Use --cookies-from-browser or --cookies for the authentication."
            << "動画サービスがログイン（ロボットでないことの確認）を求めているため、再生できません。時間をおいてもう一度お試しください。"
            << false;
        QTest::newRow("members") << "error:Join this channel to get access to members-only content like this video, "
                                    "and other exclusive perks."
                                 << "この動画はチャンネルのメンバー限定（または有料）のため再生できません。" << false;
        QTest::newRow("geo") << "error:The uploader has not made this video available in your country\\nThis video is "
                                "available in Japan, C\u00f4te d'Ivoire.\\nYou might want to use a VPN or a proxy server "
                                "(with --proxy) to workaround."
                             << "この動画はお住まいの国や地域では公開されていないため、再生できません。"
                                "（公開されている国: Japan、C\u00f4te d'Ivoire）"
                             << false;
        QTest::newRow("protected") << "error:This video is DRM protected"
                                   << "この動画は著作権保護（DRM）がかかっているため、このプログラムでは再生できません。" << false;
        QTest::newRow("rate limit")
            << "error:Video unavailable. This content isn't available, try again later. The current session has been "
               "rate-limited by YouTube for up to an hour."
            << "動画サービスへの要求が多すぎるため、しばらく再生できません。1時間ほどたってから、もう一度お試しください。" << false;
        QTest::newRow("not begun, in words") << "error:This live event will begin in 3 hours."
                                             << "この配信はまだ始まっていません（約3時間後に開始）。" << false;
        QTest::newRow("not begun")
            << QStringLiteral("upcoming:%1").arg(QDateTime(QDate(2031, 5, 6), QTime(7, 8)).toSecsSinceEpoch())
            << "この配信はまだ始まっていません（開始予定 2031/05/06 07:08）。" << false;
        QTest::newRow("resolver too old") << "error:Requested format is not available. Use --list-formats for a list of available formats"
                                          << "動画の情報を取り出すツール yt-dlp が古いか、必要な JavaScript 実行環境がないため再生できません。"
                                          << true;
        QTest::newRow("no runtime, made for kids")
            << "error:WARNING: [youtube] No supported JavaScript runtime could be found. Only deno is enabled by default; "
               "to use another runtime add  --js-runtimes RUNTIME[:PATH]  to your command/config.\\nThis video is not available"
            << "動画の情報を取り出すツール yt-dlp が古いか、必要な JavaScript 実行環境がないため再生できません。" << true;
    }
    void saysWhyAVideoCannotPlay() {
        QFETCH(QString, shape);
        QFETCH(QString, shown);
        QFETCH(bool, offer);
        BridgeOnSite s;
        start(s, 0, QStringLiteral("ok"), shape);
        if (QTest::currentTestFailed()) return;
        BridgedLoad l;
        QSignalSpy offered(&l.panel.dlg, &CControlDlg::resolverNeedsUpdate);
        l.load(kId);
        QStringList seen;
        QTRY_VERIFY_WITH_TIMEOUT(!(seen += l.boxes.take()).isEmpty(), 30000);
        QCOMPARE(seen, QStringList{QStringLiteral("Vidoeデータが取得できません。")});
        QCOMPARE(l.engine.NoticeText(), shown);
        QCOMPARE(offered.size(), offer ? 1 : 0);
        QCOMPARE(l.panel.recorded(), 0);
        // The resolver's own line stays in the service's log.
        QVERIFY2(!s.bridge->requestLines().filter(QStringLiteral("RESOLVE ") + kId).filter(QStringLiteral("error=ERROR:")).isEmpty()
                     || shape.startsWith(QStringLiteral("upcoming")),
                 qPrintable(s.bridgeLog()));
    }

    // A host that throttles any request for more than a piece: every request the bridge sends is
    // a closed range of at most that size, from the start and after a seek, and the movie plays
    // on through many pieces.
    void asksInClosedPieces() {
        constexpr qint64 kPiece = 1 << 20;
        BridgeOnSite s;
        start(s, 0, QStringLiteral("ok"), QStringLiteral("split"), QStringLiteral("piece=%1").arg(kPiece));
        if (QTest::currentTestFailed()) return;
        BridgedLoad l;
        MovieEngine &e = l.engine;
        l.load(kId);
        QTRY_VERIFY_WITH_TIMEOUT(e.Phase() == LoadPhase::Open && e.State().timePos > 2, 30000);
        e.SeekToFraction(0.8);
        const double target = e.State().duration * 0.8;
        QTRY_VERIFY_WITH_TIMEOUT(e.State().timePos > target + 2, 30000);
        const QStringList media = s.site->requests().filter(QRegularExpression(QStringLiteral("/(video\\.mp4|audio\\.m4a) ")));
        QVERIFY(media.size() > 4);  // the file is some 30 MiB: many pieces
        const QRegularExpression closed(QStringLiteral(" bytes=(\\d+)-(\\d+)$"));
        for (const QString &line : media) {
            const auto m = closed.match(line);
            QVERIFY2(m.hasMatch(), qPrintable(line));
            QVERIFY2(m.captured(2).toLongLong() - m.captured(1).toLongLong() + 1 <= kPiece, qPrintable(line));
        }
        QVERIFY2(s.site->refused() == 0, qPrintable(media.join('\n')));
        QCOMPARE(l.boxes.take(), QStringList());
    }

    // Paused past its addresses' life three times in one movie: each time a fresh resolve, and
    // the movie goes on; failures count since bytes last came, not since the Load.
    void survivesEveryExpiry() {
        constexpr int kLife = 5;
        BridgeOnSite s;
        start(s, kLife, QStringLiteral("ok"), QStringLiteral("split"));
        if (QTest::currentTestFailed()) return;
        BridgedLoad l;
        MovieEngine &e = l.engine;
        QVERIFY(l.loadAndPlay(kId));
        // Each place lies outside what was read ahead or kept behind the one before, so every
        // round asks the host again.
        for (const double fraction : {0.5, 0.1, 0.8}) {
            e.SetPaused(true);
            QTRY_VERIFY_WITH_TIMEOUT(e.State().paused, 10000);
            QTest::qWait((kLife + 2) * 1000);  // past the life of every address handed out so far
            e.SeekToFraction(fraction);
            e.SetPaused(false);
            const double target = e.State().duration * fraction;
            QTRY_VERIFY2_WITH_TIMEOUT(e.State().timePos > target + 1 && e.Phase() == LoadPhase::Open,
                                      qPrintable(QStringLiteral("at %1 of %2, phase %3 %4: ").arg(e.State().timePos).arg(target).arg(int(e.Phase())).arg(e.ErrorText()) +
                                                 s.bridgeLog() + s.siteLog()),
                                      30000);
        }
        const QStringList retries = s.bridge->requestLines().filter(QStringLiteral("RETRY ") + kId);
        QVERIFY2(retries.size() >= 3, qPrintable(retries.join('\n') + QStringLiteral("\n") + s.bridgeLog() + s.siteLog()));
        QVERIFY2(retries.filter(QStringLiteral("gave up")).isEmpty(), qPrintable(retries.join('\n')));
        QCOMPARE(l.boxes.take(), QStringList());
    }

    // An address that dies in the middle of an answer (the host cuts it off): the relay goes on
    // from the byte it reached at a fresh address, with a Range, and nobody seeks.
    void continuesAnAnswerCutInTheMiddle() {
        BridgeOnSite s;
        start(s, 3, QStringLiteral("ok"), QStringLiteral("split"), QStringLiteral("rate=400000"));
        if (QTest::currentTestFailed()) return;
        BridgedLoad l;
        MovieEngine &e = l.engine;
        l.load(kId);
        // Some 2 MB of picture at 400 kB/s: well past the first address's three seconds.
        QTRY_VERIFY_WITH_TIMEOUT(e.Phase() == LoadPhase::Open && e.State().timePos > 8, 60000);
        const QStringList video = s.site->requests().filter(QStringLiteral("/video.mp4 "));
        const QRegularExpression goingOn(QStringLiteral("^GET /m/t[2-9]\\d*/video\\.mp4 206 .* bytes=[1-9]\\d*-"));
        QVERIFY2(!video.filter(goingOn).isEmpty(), qPrintable(video.join('\n')));
        const QStringList retries = s.bridge->requestLines().filter(QStringLiteral("RETRY ") + kId + QStringLiteral(" video 0 at="));
        QVERIFY2(!retries.isEmpty() && !retries.first().contains(QStringLiteral(" at=0 ")), qPrintable(retries.join('\n')));
        QCOMPARE(l.boxes.take(), QStringList());
    }

    // A host that breaks off every answer once it has sent a good part of it: bytes flow between
    // the failures, so they never add up to the bound, and the movie plays on through many.
    void playsOnThroughRepeatedCuts() {
        BridgeOnSite s;
        start(s, 0, QStringLiteral("ok"), QStringLiteral("split"), QStringLiteral("cut=600000"));
        if (QTest::currentTestFailed()) return;
        BridgedLoad l;
        MovieEngine &e = l.engine;
        l.load(kId);
        // Some 3 MB of picture: five cuts of the picture alone, more with the sound's.
        QTRY_VERIFY2_WITH_TIMEOUT(e.Phase() == LoadPhase::Open && e.State().timePos > 12,
                                  qPrintable(s.bridge->requestLines().filter(QStringLiteral("RETRY")).join('\n')), 60000);
        const QStringList retries = s.bridge->requestLines().filter(QStringLiteral("RETRY ") + kId);
        QVERIFY2(retries.size() > kMaxFailures, qPrintable(retries.join('\n')));
        QVERIFY2(retries.filter(QStringLiteral("gave up")).isEmpty(), qPrintable(retries.join('\n')));
        QCOMPARE(l.boxes.take(), QStringList());
    }

    // A host that breaks off every answer after a few bytes: no flow, so the failures add up to
    // the bound, the last one gives up, and the host is asked no more.
    void givesUpAtTheFifthFailureInARow() {
        BridgeOnSite s;
        start(s, 0, QStringLiteral("ok"), QStringLiteral("split"), QStringLiteral("cut=1000"));
        if (QTest::currentTestFailed()) return;
        BridgedLoad l;
        MovieEngine &e = l.engine;
        l.load(kId);
        QTRY_VERIFY_WITH_TIMEOUT(!s.bridge->requestLines().filter(QStringLiteral(" gave up")).isEmpty(), 60000);
        const QStringList retries = s.bridge->requestLines().filter(QStringLiteral("RETRY ") + kId);
        QVERIFY2(retries.filter(QStringLiteral("failures=%1 gave up").arg(kMaxFailures)).size() == 1,
                 qPrintable(retries.join('\n')));
        for (int n = 1; n < kMaxFailures; ++n)
            QVERIFY2(retries.filter(QStringLiteral("failures=%1").arg(n)).size() >= 1, qPrintable(retries.join('\n')));
        QTRY_VERIFY_WITH_TIMEOUT(e.Phase() == LoadPhase::Failed, 30000);
        const int asked = s.site->requests().size();
        QTest::qWait(3000);
        QVERIFY2(s.site->requests().size() <= asked + 1, qPrintable(s.siteLog()));
        l.boxes.take();
    }

    // A host that refuses every media request: the Load fails with its reason, the host is asked
    // a bounded number of times, and the program's end waits for nothing.
    void refusingHostFailsOnceAndQuietly() {
        BridgeOnSite s;
        start(s, 0, QStringLiteral("refuse"), QStringLiteral("split"));
        if (QTest::currentTestFailed()) return;
        auto p = std::make_unique<Panel>();  // the Player loops by default
        MessageBoxCatcher boxes;
        MovieEngine &e = p->engine();
        p->load(kId);
        QTRY_VERIFY_WITH_TIMEOUT(e.Phase() == LoadPhase::Failed, 60000);
        QVERIFY(!e.ErrorText().isEmpty());
        // Whatever the loop says, nothing opens the movie again: the count stays where it is.
        QTest::qWait(3000);
        QVERIFY2(s.site->refused() >= 1 && s.site->refused() <= kMaxFailures, qPrintable(s.siteLog()));
        QCOMPARE(s.site->requests().size(), s.site->refused());
        // The kept address, then one fresh one, and no more; a second between failed requests.
        QVERIFY2(s.site->count(QStringLiteral("/video.mp4 403 ")) <= 2, qPrintable(s.siteLog()));
        const QList<double> at = s.site->refusedAt();
        for (qsizetype i = 1; i < at.size(); ++i)
            QVERIFY2(at[i] - at[i - 1] >= 0.9, qPrintable(s.siteLog()));
        QVERIFY(s.bridge->requestLines().filter(QStringLiteral("gave up")).size() > 0);
        QElapsedTimer closing;
        closing.start();
        p.reset();
        QVERIFY2(closing.elapsed() < 10000, qPrintable(QString::number(closing.elapsed())));
        boxes.take();
    }
};

QTEST_MAIN(TestBridgeStreams)
#include "test_bridgestreams.moc"
