#include "app/OutsideRequests.h"

#include <QWidget>

#include "app/ZembrinDlg.h"

void LoadFromOutside(CZembrinDlg &main, const QString &target) {
    // Nothing loads into a window that is closing.
    if (main.isVisible()) main.m_controlDlg.LoadText(target);
}

void BringToFront(QWidget *window) {
    if (!window) return;
    if (window->isMinimized()) window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
}
