#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <sched.h>

#include "player/CoreOptions.h"
#include "player/MovieEngine.h"
#include "player/PlayerDlg.h"
#include "player/Shockwaveflash1.h"
#include "support/Clip.h"
#include "support/LibmpvRequests.h"
#include "support/LocalService.h"

namespace {
// Each id is both the name of a clip file in the catalog and the last part of the path requested
// from the service.
const QString kId = QStringLiteral("AbCdEfGhIjK");
const QString kOther = QStringLiteral("ZyXwVuTsRqP");

// The calling thread's cores, which the threads it starts (libmpv's core, then libavcodec's
// decoders) inherit; restored when it goes.
class CoresOfThisThread {
    cpu_set_t m_before;

public:
    explicit CoresOfThisThread(int count) {
        sched_getaffinity(0, sizeof m_before, &m_before);
        cpu_set_t some;
        CPU_ZERO(&some);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu)
            if (CPU_ISSET(cpu, &m_before)) CPU_SET(cpu, &some), ++taken;
        sched_setaffinity(0, sizeof some, &some);
    }
    ~CoresOfThisThread() { sched_setaffinity(0, sizeof m_before, &m_before); }
    CoresOfThisThread(const CoresOfThisThread &) = delete;
    CoresOfThisThread &operator=(const CoresOfThisThread &) = delete;
};

int coresNow() {
    cpu_set_t set;
    sched_getaffinity(0, sizeof set, &set);
    return CPU_COUNT(&set);
}

}  // namespace

// The Player window against the local video service, with real libmpv.
class TestPlayerService : public QObject {
    Q_OBJECT
    QTemporaryDir m_catalog;
    // Created in initTestCase, once the clips exist. Declared after m_catalog, so it is destroyed
    // before the directory it serves is removed.
    std::unique_ptr<LocalService> m_service;

    int movieRequests(const QString &id) {
        // The closing space is the one before the HTTP version in a request line, so a request
        // with further parameters after loop=1 does not count.
        const QString start = QStringLiteral("GET /v/%1?version=3&rel=0&autoplay=1&loop=1 ").arg(id);
        int n = 0;
        for (const QString &line : m_service->requestLines())
            if (line.startsWith(start)) ++n;
        // Callers test for at least one or for growth, so a load that takes several requests still
        // passes.
        return n;
    }

private slots:
    void initTestCase() {
        qputenv("ZEMBRIN_NO_AUDIO", "1");
        QVERIFY(m_catalog.isValid());
        QVERIFY(MakeClip(m_catalog.filePath(kId + QStringLiteral(".mp4")), 2, QStringLiteral("320x240")));
        QVERIFY(MakeClip(m_catalog.filePath(kOther + QStringLiteral(".mp4")), 2));
        m_service = std::make_unique<LocalService>(m_catalog.path());
        QVERIFY2(m_service->isRunning(), qPrintable(m_service->errorString()));
        m_service->useAsOrigins();
    }

    void playVideoLoadsLoopsAndFills() {
        CPlayerDlg d;
        d.Create(nullptr);
        // 320x240 enlarged 1.5 times is exactly 480x360, so no bars take up room in the picture
        // check below.
        d.resize(480, 360);  // the clip's 4:3
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        CShockwaveflash1 *flash = d.Flash();
        QList<double> times;
        connect(flash, &CShockwaveflash1::timePosChanged, this, [&times](double t) { times.append(t); });

        d.PlayVideo(kId);
        QTRY_VERIFY_WITH_TIMEOUT(flash->Engine().HasVideo(), 15000);
        QCOMPARE(flash->Engine().RequestedUrl(), m_service->origin() + "/v/" + kId + "?version=3&rel=0&autoplay=1&loop=1");
        QTRY_VERIFY(movieRequests(kId) >= 1);
        QTRY_VERIFY_WITH_TIMEOUT(flash->Engine().State().timePos > 0.5, 10000);

        // The 2 s clip loops: time goes past 1 s, then starts again.
        QTRY_VERIFY_WITH_TIMEOUT(TimeWrapped(times), 15000);

        // Moving frames fill the client area.
        QVERIFY(showsMovingPicture([flash] { return flash->grabFramebuffer(); }, 0.8));

        // Playing it again loads it again.
        const int before = movieRequests(kId);
        // The old picture must be gone when the call returns. Otherwise the wait for HasVideo
        // below could pass on the first load.
        d.PlayVideo(kId);
        QVERIFY(!flash->Engine().HasVideo());
        QTRY_VERIFY_WITH_TIMEOUT(flash->Engine().HasVideo(), 15000);
        QTRY_VERIFY(movieRequests(kId) > before);
        QVERIFY(flash->Engine().ErrorText().isEmpty());
    }

    void loadsBeforeTheEngineWaitAndOnlyTheLastPlays() {
        QList<int> phases;  // outlives the Player below
        CPlayerDlg d;
        d.Create(nullptr);
        MovieEngine &e = *d.Engine();
        connect(&e, &MovieEngine::phaseChanged, this, [&phases](LoadPhase p) { phases.append(int(p)); });
        QCOMPARE(e.Phase(), LoadPhase::Idle);
        // The engine starts only once the window is shown: both loads wait, the second in
        // place of the first.
        d.PlayVideo(kOther);
        d.PlayVideo(kId);
        QVERIFY(!e.HasCore());
        QCOMPARE(e.Phase(), LoadPhase::WaitingForCore);
        QCOMPARE(e.RequestedUrl(), MovieUrl(kId));
        d.resize(480, 360);
        d.show();
        QTRY_COMPARE_WITH_TIMEOUT(e.Phase(), LoadPhase::Open, 20000);
        QCOMPARE(phases, (QList<int>{int(LoadPhase::WaitingForCore), int(LoadPhase::Loading), int(LoadPhase::Open)}));
        QTRY_VERIFY(movieRequests(kId) >= 1);
        QVERIFY(showsMovingPicture([&d] { return d.Flash()->grabFramebuffer(); }, 0.8));
        // The load that was replaced while waiting never reached the service.
        QCOMPARE(movieRequests(kOther), 0);
    }

    // mpv's own count of decoding threads (a core each and one more) up to four, so the memory
    // of a long HD stream does not grow with the machine's cores.
    void decoderThreadsForTheCores_data() {
        QTest::addColumn<int>("cores");
        QTest::addColumn<int>("threads");
        QTest::newRow("one") << 1 << 1;
        QTest::newRow("two") << 2 << 3;
        QTest::newRow("three") << 3 << 4;
        QTest::newRow("fifteen") << 15 << 4;
        QTest::newRow("sixty-four") << 64 << 4;
    }
    void decoderThreadsForTheCores() {
        QFETCH(int, cores);
        QFETCH(int, threads);
        QCOMPARE(DecoderThreads(cores), threads);
    }

    // The count reaches the core that plays, from the cores the program may run on.
    void decoderThreadsReachTheCore_data() {
        QTest::addColumn<int>("cores");
        QTest::addColumn<int>("threads");
        const int all = coresNow();
        QTest::newRow("one core") << 1 << 1;
        if (all >= 2) QTest::newRow("two cores") << 2 << 3;
        QTest::newRow("every core") << all << std::min(all > 1 ? all + 1 : 1, 4);
    }
    void decoderThreadsReachTheCore() {
        QFETCH(int, cores);
        QFETCH(int, threads);
        CoresOfThisThread only(cores);
        QCOMPARE(coresNow(), cores);
        CPlayerDlg d;
        d.Create(nullptr);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        MovieEngine &e = d.Flash()->Engine();
        d.PlayVideo(kId);
        QTRY_VERIFY_WITH_TIMEOUT(e.HasVideo(), 15000);
        QCOMPARE(e.PropertyText("vd-lavc-threads"), QString::number(threads));
        QTRY_VERIFY_WITH_TIMEOUT(e.State().timePos > 0.5, 10000);
    }

    // A movie whose server has answered already goes to the core within LoadMovie, so it
    // opens while the caller goes on (a Load writes its files next), not at a later turn of
    // the event loop: the core's playlist names it before this thread runs its loop again.
    void answeredMovieReachesTheCoreAtOnce() {
        CPlayerDlg d;
        d.Create(nullptr);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        MovieEngine &e = *d.Engine();
        QTRY_VERIFY_WITH_TIMEOUT(e.HasRenderer(), 15000);
        const QString url = MovieUrl(kOther);
        const MovieQuestion asked = e.PrepareQuestion(url);
        QVERIFY(!asked.url.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(asked.answer.isFinished(), 15000);
        QCOMPARE(e.PropertyText("playlist-count"), QStringLiteral("0"));
        e.LoadMovie(0, url, asked);
        QVERIFY(WaitForLibmpvRequests(e));
        QCOMPARE(e.PropertyText("playlist-count"), QStringLiteral("1"));
        QCOMPARE(e.PropertyText("playlist/0/filename"), url);
        QTRY_VERIFY_WITH_TIMEOUT(e.HasVideo(), 15000);
        QVERIFY(e.ErrorText().isEmpty());
    }

    void unknownIdShowsTheReasonInside() {
        CPlayerDlg d;
        d.Create(nullptr);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        CShockwaveflash1 *flash = d.Flash();
        QTRY_VERIFY_WITH_TIMEOUT(flash->Engine().HasRenderer(), 15000);
        d.PlayVideo(QStringLiteral("nosuchvideo"));
        QCOMPARE(flash->Engine().Phase(), LoadPhase::Loading);
        QTRY_VERIFY_WITH_TIMEOUT(!flash->Engine().ErrorText().isEmpty(), 15000);
        QCOMPARE(flash->Engine().Phase(), LoadPhase::Failed);
        QVERIFY2(flash->Engine().ErrorDetail().startsWith(QStringLiteral("loading failed")), qPrintable(flash->Engine().ErrorDetail()));
        // The service's answer shows through, once mpv has logged it.
        QTRY_VERIFY2(flash->Engine().ErrorDetail().contains(QStringLiteral("404")), qPrintable(flash->Engine().ErrorDetail()));
        QTRY_VERIFY(movieRequests(QStringLiteral("nosuchvideo")) >= 1);
        QVERIFY(!flash->Engine().HasVideo());
        // Nothing but the control shows it: no other window came up.
        QCOMPARE(QApplication::activeModalWidget(), nullptr);

        d.PlayVideo(kId);
        QVERIFY(flash->Engine().ErrorText().isEmpty());
        QCOMPARE(flash->Engine().Phase(), LoadPhase::Loading);
        QTRY_VERIFY_WITH_TIMEOUT(flash->Engine().HasVideo(), 15000);
        QCOMPARE(flash->Engine().Phase(), LoadPhase::Open);
    }
};

QTEST_MAIN(TestPlayerService)
#include "test_playerservice.moc"
