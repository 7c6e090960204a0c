#include "app/OutsideRequests.h"

#include <QWidget>

#include "app/ZembrinDlg.h"
#include "platform/LongCommand.h"

void LoadFromOutside(CZembrinDlg &main, const QString &target) {
    // Nothing loads into a window that is closing. While a lookup runs the Load would be
    // dropped: the box keeps what the user typed.
    if (target.isEmpty() || !main.isVisible() || LongCommand::Running()) return;
    CControlDlg &panel = main.m_controlDlg;
    panel.m_strInput = target;
    panel.UpdateData(false);
    panel.OnLoad();
}

void BringToFront(QWidget *window) {
    if (!window) return;
    if (window->isMinimized()) window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
}
