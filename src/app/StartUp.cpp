#include "app/StartUp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "app/Shutdown.h"
#include "app/StartOptions.h"
#include "platform/AppContext.h"

namespace {
void reopen(const char *path, const char *mode, FILE *stream) {
    // A failed reopen leaves the stream closed; nothing more is done about it.
    if (!std::freopen(path, mode, stream)) return;
}

bool terminalAvailable() {
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}
}  // namespace

QString ProgramDirectory(const QString &executableDir, const QString &programPath) {
    QString dir;
    if (!executableDir.isEmpty()) {
        dir = executableDir;
    } else {
        const int slash = programPath.lastIndexOf(QLatin1Char('/'));
        if (slash >= 0) dir = programPath.left(slash);
    }
    while (dir.endsWith(QLatin1Char('/'))) dir.chop(1);
    return dir;
}

QString InstalledMarkerPath(const QString &programDir) {
    return QDir::cleanPath(programDir + QStringLiteral("/../share/zembrin/installed"));
}

FilesFolder ChooseFilesFolder(const QString &programDir, const QString &configHome, const QString &home) {
    const bool marked = !programDir.isEmpty() && QFileInfo::exists(InstalledMarkerPath(programDir));
    const QByteArray native = QFile::encodeName(programDir.isEmpty() ? QStringLiteral(".") : programDir);
    if (!marked && ::access(native.constData(), W_OK) == 0) return {false, programDir};
    // A relative XDG_CONFIG_HOME is to be ignored, as if unset.
    QString base = QDir::isAbsolutePath(configHome) ? configHome : home + QStringLiteral("/.config");
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    return {true, base + QStringLiteral("/zembrin")};
}

int SetUpProcess(AppContext &context, const StartOptions &options) {
    for (int i = 0; i < options.debugSwitches; ++i) {
        context.DebugMode = 1;
        std::printf("DEBUGMODE ON\n");
    }
    // These lines belong to the stream the process was started with.
    std::fflush(stdout);

    if (context.DebugMode == 1) {
        // The process's own terminal, if it has one; otherwise the streams stay as they are.
        if (terminalAvailable()) {
            reopen("/dev/tty", "w", stdout);
            reopen("/dev/tty", "r", stdin);
        }
    } else {
        reopen("/dev/null", "w", stdout);
        reopen("/dev/null", "r", stdin);
    }
    // In both modes: a shutdown must save the settings and the history.
    InstallShutdownHandling();

    std::printf("********** Start DEBUG MODE  *******\n");

    const QString exeDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    const FilesFolder files = ChooseFilesFolder(ProgramDirectory(exeDir, options.programPath),
                                                qEnvironmentVariable("XDG_CONFIG_HOME"), QDir::homePath());
    std::printf(files.installed ? "INSTALLED VERSION START\n" : "PORTABLE VERSION START\n");
    context.CurrentDir = files.dir;
    context.Installed = files.installed;
    // An installed copy's folder may not exist yet (it is made on the first save); then the
    // current directory stays as it was.
    [[maybe_unused]] const int rc = ::chdir(context.CurrentDir.toLocal8Bit().constData());

    std::printf("CurrentDir=%s\n", context.CurrentDir.toLocal8Bit().constData());
    std::fflush(stdout);
    return 1;
}
