#pragma once
// A copy of the program started on the test's X display against one video service, with its
// main window and Player found; the Player is moved to the corner, since with no window manager
// both start centred and the Player would hide part of the main window.
#include <QDir>
#include <QProcess>
#include <QString>

#include "support/ProgramCopy.h"
#include "support/XWindows.h"

struct RunningProgram {
    ProgramCopy copy;
    QProcess process;
    QString main, player;  // X window IDs
    QString error;         // why start() failed

    bool start(const QString &origin) {
        if (!copy.ok) return fail(QStringLiteral("the program could not be copied"));
        process.setProcessEnvironment(ProgramCopy::environment(origin, origin));
        process.setWorkingDirectory(QDir::tempPath());
        process.start(copy.path, {});
        if (!process.waitForStarted()) return fail(QStringLiteral("the program did not start"));
        main = windowIds(QStringLiteral("Zembrin")).value(0);
        if (main.isEmpty()) return fail(QStringLiteral("the main window did not appear"));
        player = windowIds(QStringLiteral("Player")).value(0);
        if (player.isEmpty()) return fail(QStringLiteral("the Player window did not appear"));
        xdo({QStringLiteral("windowmove"), player, QStringLiteral("0"), QStringLiteral("0")});
        return true;
    }
    ~RunningProgram() {
        if (process.state() == QProcess::NotRunning) return;
        process.kill();
        process.waitForFinished(10000);
    }

private:
    bool fail(const QString &why) {
        error = why;
        return false;
    }
};
