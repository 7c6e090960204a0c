// Unix signals reach the event loop through the bridge, and can be polled before they do.
#include <QSignalSpy>
#include <QTest>
#include <csignal>

#include "platform/SignalBridge.h"

class TestSignalBridge : public QObject {
    Q_OBJECT
private slots:
    void signalReachesTheEventLoop() {
        SignalBridge bridge({SIGUSR1, SIGUSR2});
        QVERIFY(bridge.IsActive());
        QSignalSpy spy(&bridge, &SignalBridge::signalled);
        QVERIFY(!SignalBridge::Caught(SIGUSR1));
        ::raise(SIGUSR2);
        ::raise(SIGUSR1);
        ::raise(SIGUSR1);
        // Known at once, before the event loop has run: a blocked UI thread can poll it.
        QVERIFY(SignalBridge::Caught(SIGUSR1) && SignalBridge::Caught(SIGUSR2));
        QVERIFY(!SignalBridge::Caught(SIGTERM));
        QCOMPARE(spy.count(), 0);
        QTRY_COMPARE(spy.count(), 3);
        QCOMPARE(spy.at(0).at(0).toInt(), SIGUSR2);
        QCOMPARE(spy.at(1).at(0).toInt(), SIGUSR1);
        // Only one bridge owns the pipe at a time.
        SignalBridge second({SIGUSR1});
        QVERIFY(!second.IsActive());
    }
};

QTEST_GUILESS_MAIN(TestSignalBridge)
#include "test_signalbridge.moc"
