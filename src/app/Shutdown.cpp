#include "app/Shutdown.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>
#include <csignal>

#include "app/ZembrinApp.h"
#include "platform/SignalBridge.h"
#include "video/TitleLookup.h"

namespace {
// Each modal window (a message box, the About box) runs a loop of its own on top of the
// main window's, which cannot end before they do.
void closeModalWindows(QWidget *mainWnd) {
    while (QWidget *popup = QApplication::activePopupWidget()) {
        popup->close();
        if (QApplication::activePopupWidget() == popup) break;
    }
    while (QWidget *modal = QApplication::activeModalWidget()) {
        if (modal == mainWnd) break;
        if (auto *dialog = qobject_cast<QDialog *>(modal)) {
            dialog->reject();
        } else {
            modal->close();
        }
        if (QApplication::activeModalWidget() == modal) modal->hide();
        if (QApplication::activeModalWidget() == modal) break;
    }
}
}  // namespace

void InstallShutdownHandling() {
    static SignalBridge *bridge = nullptr;
    if (bridge) return;
    bridge = new SignalBridge({SIGTERM, SIGINT, SIGQUIT, SIGHUP}, QCoreApplication::instance());
    QObject::connect(bridge, &SignalBridge::signalled, bridge, [](int signo) { ConsoleCtrlHandler(signo); });
    // A lookup blocks the event loop for up to its time-out; a shutdown ends it at once.
    GetLookupOptions().abortRequested = [] { return SignalBridge::Caught(SIGTERM) || SignalBridge::Caught(SIGINT); };
}

bool ConsoleCtrlHandler(int signalNumber) {
    QWidget *mainWnd = theApp.m_pMainWnd;
    // Ctrl+C in the starting terminal ends the program as a system shutdown does.
    if ((signalNumber == SIGTERM || signalNumber == SIGINT) && mainWnd) {
        closeModalWindows(mainWnd);
        mainWnd->close();
    }
    return true;
}
