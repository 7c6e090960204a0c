// The Player's edges through the bridge: a movie held back till its start time (the media
// site's pre-roll), pictures of two heights, the real control panel and libmpv.
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <utility>

#include "service/BridgeOnSite.h"
#include "support/Clip.h"

namespace {
const QString kId = QStringLiteral("EdgeMovie01");
const QString kTitle = QStringLiteral("縁の動画");
const QString kShape = QStringLiteral("heights:360,480");

// The one place that reaches the Player's engine from the panel.
MovieEngine &engineOf(Panel &panel) { return panel.engine(); }

bool countingDown(const MovieEngine &e) { return e.NoticeText().startsWith(QStringLiteral("再生まであと")); }
}  // namespace

class TestEngineEdges : public QObject {
    Q_OBJECT

    QTemporaryDir m_media, m_tools;

private slots:
    void initTestCase() {
        for (const char *tool : {"ffmpeg", "python3"})
            QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(), tool);
        for (const int h : {360, 480})
            QVERIFY(MakeClip(m_media.filePath(QStringLiteral("video%1.mp4").arg(h)), 30,
                             QStringLiteral("%1x%2").arg(h * 4 / 3).arg(h)));
        QVERIFY(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("sine=frequency=440:sample_rate=44100"), QStringLiteral("-t"), QStringLiteral("30"),
                        QStringLiteral("-vn"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                        m_media.filePath(QStringLiteral("audio.m4a"))}));
        QVERIFY(MakeClip(m_media.filePath(QStringLiteral("local.mp4")), 20));
        QFile caption(m_media.filePath(QStringLiteral("ja.vtt")));
        QVERIFY(caption.open(QIODevice::WriteOnly));
        caption.write("WEBVTT\n\n00:00:00.000 --> 00:01:00.000\n縁の字幕\n");
    }

    // What a load carries (its sound apart, the chosen caption track, its start) is in effect
    // from the movie's first picture, in that one load: read at the first playback restart of
    // each movie, the Load from its beginning, then another quality from the place it reached.
    void theLoadCarriesItsSoundCaptionAndStart() {
        BridgeOnSite s;
        s.start(m_media, m_tools, kTitle, 0, QStringLiteral("ok"), kShape + QStringLiteral("+captions:"));
        if (QTest::currentTestFailed()) return;
        Panel panel("[SYSTEM]\r\nCAPTION=on:ja:made\r\n");
        MessageBoxCatcher boxes;
        MovieEngine &e = engineOf(panel);
        struct FirstPicture {
            QString soundApart, captionFile;
            double at;
        };
        QList<FirstPicture> firsts;
        int started = 0;
        bool opened = false;
        QObject watching;  // goes first, and its connections with it
        connect(&e, &MovieEngine::movieStarted, &watching, [&] {
            ++started;
            opened = true;
        });
        connect(&e, &MovieEngine::playbackRestarted, &watching, [&] {
            if (!std::exchange(opened, false)) return;
            firsts.append({e.PropertyText("current-tracks/audio/external"), e.PropertyText("current-tracks/sub/external"),
                           e.PropertyText("time-pos").toDouble()});
        });
        panel.load(kId);
        QTRY_VERIFY_WITH_TIMEOUT(e.Phase() == LoadPhase::Open && e.State().timePos > 4, 30000);
        QCOMPARE(firsts.size(), 1);
        QCOMPARE(firsts[0].soundApart, QStringLiteral("yes"));
        QCOMPARE(firsts[0].captionFile, QStringLiteral("yes"));
        QVERIFY2(firsts[0].at < 1, qPrintable(QString::number(firsts[0].at)));
        const double stood = e.State().timePos;
        e.SetQuality(480);
        QTRY_COMPARE_WITH_TIMEOUT(firsts.size(), 2, 30000);
        QCOMPARE(started, 2);
        QCOMPARE(firsts[1].soundApart, QStringLiteral("yes"));
        QCOMPARE(firsts[1].captionFile, QStringLiteral("yes"));
        QVERIFY2(firsts[1].at >= stood - 0.5, qPrintable(QStringLiteral("%1 < %2").arg(firsts[1].at).arg(stood)));
        QVERIFY2(s.site->count(QStringLiteral("/video480.mp4 ")) > 0 && s.site->count(QStringLiteral("/ja.vtt")) > 0,
                 qPrintable(s.siteLog()));
        QCOMPARE(boxes.take(), QStringList());
    }

    // A quality kept in Zembrin.ini holds for a movie that counted down first: the picture asked
    // for at its start is the kept one's.
    void countdownKeepsTheQuality() {
        BridgeOnSite s;
        s.start(m_media, m_tools, kTitle, 0, QStringLiteral("ok"), kShape, QStringLiteral("wait=3"));
        if (QTest::currentTestFailed()) return;
        Panel panel("[SYSTEM]\r\nQUALITY=360\r\n");
        MessageBoxCatcher boxes;
        MovieEngine &e = engineOf(panel);
        panel.load(kId);
        QTRY_VERIFY_WITH_TIMEOUT(countingDown(e), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(e.Phase() == LoadPhase::Open && e.State().timePos > 0.5, 30000);
        QVERIFY2(s.site->count(QStringLiteral("/video360.mp4 ")) > 0 && s.site->count(QStringLiteral("/video480.mp4 ")) == 0,
                 qPrintable(s.siteLog()));
        QCOMPARE(boxes.take(), QStringList());
    }

    // A Load given while the last one counts down ends that countdown: nothing counts over the
    // new movie, and the old start time does not open anything again.
    void aLoadEndsTheCountdown() {
        BridgeOnSite s;
        s.start(m_media, m_tools, kTitle, 0, QStringLiteral("ok"), kShape, QStringLiteral("wait=4"));
        if (QTest::currentTestFailed()) return;
        Panel panel;
        MessageBoxCatcher boxes;
        MovieEngine &e = engineOf(panel);
        panel.load(kId);
        QTRY_VERIFY_WITH_TIMEOUT(countingDown(e), 20000);
        e.LoadMovie(0, m_media.filePath(QStringLiteral("local.mp4")));
        QTRY_VERIFY_WITH_TIMEOUT(e.Phase() == LoadPhase::Open && e.State().timePos > 0.2, 30000);
        // Past the old start time, and then some.
        bool counted = false;
        QElapsedTimer watching;
        watching.start();
        while (watching.elapsed() < 6000) {
            counted = counted || countingDown(e);
            QTest::qWait(50);
        }
        QVERIFY2(!counted, qPrintable(e.NoticeText()));
        QVERIFY2(e.State().timePos > 4, qPrintable(QString::number(e.State().timePos)));
        QCOMPARE(s.site->count(QStringLiteral("/video")), 0);
        QCOMPARE(boxes.take(), QStringList());
    }

    // A second quality chosen while the first is opening: the movie still goes on from where it
    // stood, not from the start.
    void aSecondChoiceBeforeTheFirstOpens() {
        BridgeOnSite s;
        s.start(m_media, m_tools, kTitle, 0, QStringLiteral("ok"), kShape);
        if (QTest::currentTestFailed()) return;
        Panel panel;
        MessageBoxCatcher boxes;
        MovieEngine &e = engineOf(panel);
        panel.load(kId);
        QTRY_VERIFY_WITH_TIMEOUT(e.Phase() == LoadPhase::Open && e.State().timePos > 5, 30000);
        const double stood = e.State().timePos;
        // The second choice comes once the first is given to the core, before it has opened.
        bool second = false;
        const auto connection = QObject::connect(&e, &MovieEngine::phaseChanged, &e, [&e, &second](LoadPhase phase) {
            if (phase != LoadPhase::Loading || second) return;
            second = true;
            QMetaObject::invokeMethod(&e, [&e] { e.SetQuality(480); }, Qt::QueuedConnection);
        });
        e.SetQuality(360);
        QTRY_VERIFY_WITH_TIMEOUT(second && e.Quality() == 480, 10000);
        QObject::disconnect(connection);
        QTRY_VERIFY_WITH_TIMEOUT(e.Phase() == LoadPhase::Open && e.State().timePos >= 0, 30000);
        QTest::qWait(300);
        QVERIFY2(e.State().timePos >= stood - 0.5, qPrintable(QStringLiteral("%1 < %2").arg(e.State().timePos).arg(stood)));
        QCOMPARE(e.Quality(), 480);
        QCOMPARE(boxes.take(), QStringList());
    }
};

QTEST_MAIN(TestEngineEdges)
#include "test_engineedges.moc"
