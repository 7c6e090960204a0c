#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <clocale>

#include "player/Shockwaveflash1.h"
#include "support/Clip.h"

class TestShockwaveflash1 : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_clip;

private slots:
    void initTestCase() {
        qputenv("ZEMBRIN_NO_AUDIO", "1");
        QVERIFY(m_dir.isValid());
        m_clip = m_dir.filePath(QStringLiteral("clip.mp4"));
        QVERIFY(MakeClip(m_clip, 2));
    }

    void startsAfterShownWithCNumericLocale() {
        // QApplication took the environment's locale; the control must put numbers back to "C".
        std::setlocale(LC_NUMERIC, "C.UTF-8");
        MovieEngine engine;
        CShockwaveflash1 w(engine);
        w.resize(200, 100);
        // The engine waits until the control has been shown.
        QVERIFY(!engine.HasCore());
        QTest::qWait(50);
        QVERIFY(!engine.HasCore());
        w.show();
        QTRY_VERIFY_WITH_TIMEOUT(engine.HasCore(), 10000);
        QVERIFY(engine.HasRenderer());
        QCOMPARE(QByteArray(std::setlocale(LC_NUMERIC, nullptr)), QByteArray("C"));
        QTRY_COMPARE(engine.PropertyText("config"), QStringLiteral("no"));
        QTRY_COMPARE(engine.PropertyText("vo"), QStringLiteral("libmpv"));
        QTRY_COMPARE(engine.PropertyText("ao"), QStringLiteral("null"));
        QTRY_COMPARE(engine.PropertyText("input-default-bindings"), QStringLiteral("no"));
        QTRY_COMPARE(engine.PropertyText("loop-file"), QStringLiteral("inf"));
    }

    void playsLoopsAndShowsFrames() {
        MovieEngine engine;
        CShockwaveflash1 w(engine);
        w.resize(320, 240);
        // Loaded before the widget has GL: the load waits for the render context.
        engine.LoadMovie(0, m_clip);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_VERIFY_WITH_TIMEOUT(engine.HasVideo(), 10000);
        QCOMPARE(engine.PlayingPath(), m_clip);
        QVERIFY(engine.HasRenderer());

        // Time advances, then wraps back to the start of the 2 s clip.
        QList<double> times;
        connect(&w, &CShockwaveflash1::timePosChanged, this, [&times](double t) { times.append(t); });
        QTRY_VERIFY_WITH_TIMEOUT(TimeWrapped(times), 15000);
        QVERIFY(engine.ErrorText().isEmpty());

        // Moving frames fill the widget: the clip's aspect matches, so almost nothing is background.
        QVERIFY(showsMovingPicture([&w] { return w.grabFramebuffer(); }, 0.8));

        // Layer 1 does not exist: nothing changes.
        engine.LoadMovie(1, m_dir.filePath(QStringLiteral("missing.mp4")));
        QTest::qWait(300);
        QCOMPARE(engine.RequestedUrl(), m_clip);
        QVERIFY(engine.ErrorText().isEmpty());
    }

    void failedLoadShowsReasonUntilNextLoad() {
        MovieEngine engine;
        CShockwaveflash1 w(engine);
        w.resize(320, 240);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QSignalSpy failed(&w, &CShockwaveflash1::movieFailed);
        engine.LoadMovie(0, m_dir.filePath(QStringLiteral("missing.mp4")));
        QTRY_VERIFY_WITH_TIMEOUT(!engine.ErrorText().isEmpty(), 10000);
        QCOMPARE(failed.size(), 1);
        QVERIFY2(engine.ErrorDetail().contains(QStringLiteral("loading failed")), qPrintable(engine.ErrorDetail()));
        // The user reads it in Japanese; libmpv's words stay in the detail.
        QCOMPARE(engine.ErrorText(), QStringLiteral("動画を読み込めませんでした。"));
        QVERIFY(!engine.HasVideo());
        // The reason is drawn as dark text on the white background.
        const double drawn = coverage(w.grabFramebuffer());
        QVERIFY(drawn > 0.0 && drawn < 0.2);

        engine.LoadMovie(0, m_clip);
        QVERIFY(engine.ErrorText().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(engine.HasVideo(), 10000);
        QVERIFY(engine.ErrorText().isEmpty());
    }

    void withoutLoopStopsAtTheEndAndPlaysAgainAfterASeekBack() {
        MovieSettings settings;
        settings.loop = false;
        MovieEngine engine(settings);
        CShockwaveflash1 w(engine);
        w.resize(320, 240);
        MovieEngine &e = engine;
        QVERIFY(!e.State().loop);
        engine.LoadMovie(0, m_clip);
        w.show();
        QTRY_COMPARE_WITH_TIMEOUT(e.Phase(), LoadPhase::Open, 10000);
        // The 2 s clip runs out and stays open on its last frame.
        QTRY_COMPARE_WITH_TIMEOUT(e.Phase(), LoadPhase::Ended, 15000);
        QVERIFY(e.HasVideo());
        QVERIFY(e.ErrorText().isEmpty());
        QTRY_COMPARE(e.PropertyText("loop-file"), QStringLiteral("no"));
        e.SeekTo(0);
        QTRY_COMPARE_WITH_TIMEOUT(e.Phase(), LoadPhase::Open, 10000);
        e.SetPaused(false);  // kept open at the end, the core does not pause there: a no-op
        QTRY_COMPARE_WITH_TIMEOUT(e.Phase(), LoadPhase::Ended, 15000);
    }
};

QTEST_MAIN(TestShockwaveflash1)
#include "test_shockwaveflash1.moc"
