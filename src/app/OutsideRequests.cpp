#include "app/OutsideRequests.h"

#include <QWidget>

#include "app/ZembrinDlg.h"

void LoadFromOutside(CZembrinDlg &main, const QString &target) {
    // Nothing loads into a window that is closing.
    if (target.isEmpty() || !main.isVisible()) return;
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
