#include "app/Shutdown.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>
#include <csignal>

#include "app/ZembrinApp.h"
#include "platform/SignalBridge.h"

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
}

bool ConsoleCtrlHandler(int signalNumber) {
    QWidget *mainWnd = theApp.m_pMainWnd;
    // Ctrl+C in the starting terminal ends the program as a system shutdown does. A running
    // lookup waits in an event loop of its own, so this runs at once; closing the main
    // window abandons the lookup (CZembrinDlg::done), as Esc and the close box do.
    if ((signalNumber == SIGTERM || signalNumber == SIGINT) && mainWnd) {
        closeModalWindows(mainWnd);
        mainWnd->close();
    }
    return true;
}
