/*
 * Carries signal numbers from a Unix handler into the event loop through a non-blocking pipe. The
 * handler gets no context pointer, so both pipe ends sit in file-level variables, which also show
 * whether a bridge holds them. The constructor opens the pipe before it installs a handler, and
 * the destructor restores the default actions before it closes the pipe, because the handler
 * writes to it.
 */
#include "platform/SignalBridge.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
int g_pipe[2] = {-1, -1};

void onSignal(int signo) {
    // write() may change errno, and the interrupted code may be about to read its own.
    const int saved = errno;
    const unsigned char b = static_cast<unsigned char>(signo);
    // Nothing else is safe here; a full pipe only drops a repeat of a pending signal.
    [[maybe_unused]] ssize_t n = ::write(g_pipe[1], &b, 1);
    errno = saved;
}
}  // namespace

SignalBridge::SignalBridge(std::initializer_list<int> signalNumbers, QObject *parent) : QObject(parent) {
    if (g_pipe[0] != -1) return;  // another bridge owns the pipe
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SignalBridge::drain);
    for (int signo : signalNumbers) {
        struct sigaction sa = {};
        sa.sa_handler = onSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        if (::sigaction(signo, &sa, nullptr) == 0) m_signals.append(signo);
    }
}

SignalBridge::~SignalBridge() {
    // A bridge that found the pipe taken or failed to open it has no notifier and must not touch
    // the pipe.
    if (!m_notifier) return;
    for (int signo : m_signals) ::signal(signo, SIG_DFL);
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void SignalBridge::drain() {
    unsigned char buf[64];
    // One activation may cover several signals, so this reads until the non-blocking pipe is
    // empty.
    for (;;) {
        const ssize_t n = ::read(g_pipe[0], buf, sizeof buf);
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i) emit signalled(buf[i]);
    }
}
