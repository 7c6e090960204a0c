#include "platform/DisplayStart.h"

#include <QString>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {
int g_stderr = -1;  // the real standard error while it is held
QtMessageHandler g_previous = nullptr;
QByteArray g_failureLine;

void writeAll(int fd, const char *data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n <= 0) return;
        data += n;
        size -= size_t(n);
    }
}

void catchFatal(QtMsgType type, const QMessageLogContext &context, const QString &text) {
    if (type != QtFatalMsg) {
        if (g_previous) g_previous(type, context, text);
        else std::fprintf(stderr, "%s\n", qPrintable(text));
        return;
    }
    // Qt would abort next: no core dump, no screenful, one line and a plain failure.
    const QByteArray line = g_failureLine + '\n';
    writeAll(g_stderr >= 0 ? g_stderr : STDERR_FILENO, line.constData(), size_t(line.size()));
    ::_exit(1);
}
}  // namespace

void ConstructOrExitWithoutDisplay(const std::function<void()> &construct, const QByteArray &failureLine) {
    g_failureLine = failureLine;
    // The display libraries write to standard error themselves, past Qt's message handler.
    std::fflush(stderr);
    std::FILE *held = std::tmpfile();
    if (held) {
        g_stderr = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
        if (g_stderr < 0 || ::dup2(::fileno(held), STDERR_FILENO) < 0) {
            if (g_stderr >= 0) ::close(g_stderr);
            g_stderr = -1;
        }
    }
    g_previous = qInstallMessageHandler(catchFatal);
    construct();
    qInstallMessageHandler(g_previous);
    if (g_stderr < 0) {
        if (held) std::fclose(held);
        return;
    }
    std::fflush(stderr);
    ::dup2(g_stderr, STDERR_FILENO);
    ::close(g_stderr);
    g_stderr = -1;
    char buffer[4096];
    std::rewind(held);
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, held)) > 0;) writeAll(STDERR_FILENO, buffer, n);
    std::fclose(held);
}
