#pragma once
// A session bus of the test's own (dbus-daemon on a socket in a scratch folder), so the
// desktop interfaces are tested through real clients without touching any session's bus.
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

struct PrivateBus {
    QProcess daemon;
    QString address;  // empty when the daemon did not start

    PrivateBus() {
        daemon.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!daemon.waitForStarted(10000)) return;
        QDeadlineTimer deadline(20000);
        while (!daemon.canReadLine() && !deadline.hasExpired()) daemon.waitForReadyRead(200);
        address = QString::fromUtf8(daemon.readLine()).trimmed();
    }
    ~PrivateBus() {
        daemon.terminate();
        if (!daemon.waitForFinished(5000)) daemon.kill();
        daemon.waitForFinished(5000);
    }
    // env with this bus as its session bus.
    QProcessEnvironment on(QProcessEnvironment env) const {
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        return env;
    }
};
