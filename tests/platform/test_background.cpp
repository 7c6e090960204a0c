// The one way the program runs slow work: a result comes back on the UI thread, never to an
// owner that is gone; a stopped job and every job at the program's end see their flag.
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>

#include "platform/Background.h"
#include "platform/LongCommand.h"

class TestBackground : public QObject {
    Q_OBJECT
private slots:
    void resultComesBackOnTheUiThread() {
        QObject owner;
        QThread *ranOn = nullptr;
        QThread *doneOn = nullptr;
        int got = 0;
        Background::WhenDone(&owner, Background::Run([&ranOn] {
                                 ranOn = QThread::currentThread();
                                 return 42;
                             }),
                             [&](int value) {
                                 doneOn = QThread::currentThread();
                                 got = value;
                             });
        QTRY_COMPARE(got, 42);
        QVERIFY(ranOn != QThread::currentThread());
        QCOMPARE(doneOn, QThread::currentThread());
    }

    // The owner went while the job ran: its result is dropped, not delivered into freed memory.
    void noResultForAnOwnerThatIsGone() {
        std::atomic<bool> release{false};
        bool delivered = false;
        auto *owner = new QObject;
        QFuture<int> job = Background::Run([&release] {
            while (!release) QThread::msleep(5);
            return 1;
        });
        Background::WhenDone(owner, job, [&delivered](int) { delivered = true; });
        delete owner;
        release = true;
        job.waitForFinished();
        QTest::qWait(100);  // a delivery, had one been queued, would have run by now
        QVERIFY(!delivered);
    }

    // A job stopped by its owner ends; at the program's end every running job does, and a
    // new command starts with the flags clear again.
    void stopOneAndStopAll() {
        const auto runUntilStopped = [](const StopFlag &stop) {
            return Background::Run([stop] {
                while (!stop.Stopped()) QThread::msleep(5);
            });
        };
        StopFlag one, other;
        QFuture<void> a = runUntilStopped(one), b = runUntilStopped(other);
        one.Stop();
        QTRY_VERIFY(a.isFinished());
        QVERIFY(!b.isFinished());
        QVERIFY(!other.Stopped());
        {
            LongCommand command;
            LongCommand::Abandon();
            QTRY_VERIFY(b.isFinished());
            QVERIFY(StopFlag().Stopped());  // a job started now ends at once too
        }
        QVERIFY(!StopFlag().Stopped());
    }

    // A command waits with the windows alive: timers and events run meanwhile.
    void waitingKeepsTheEventLoopRunning() {
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
        timer.start(10);
        LongCommand command;
        LongCommand::Wait([] { QThread::msleep(300); });
        QVERIFY(ticks > 0);
    }
};

QTEST_MAIN(TestBackground)
#include "test_background.moc"
