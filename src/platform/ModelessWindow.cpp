#include "platform/ModelessWindow.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>

void BringToFront(QWidget *window) {
    if (!window) return;
    if (window->isMinimized()) window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
}

void ModelessWindow::OnOK() { hide(); }

void ModelessWindow::OnCancel() { hide(); }

void ModelessWindow::OnClose() { hide(); }

void ModelessWindow::reject() { OnCancel(); }

void ModelessWindow::closeEvent(QCloseEvent *e) {
    // Refused: only DestroyWindow ends the window's life.
    e->ignore();
    OnClose();
}

void ModelessWindow::keyPressEvent(QKeyEvent *e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        if (auto *button = qobject_cast<QPushButton *>(focusWidget())) {
            button->click();
        } else {
            OnOK();
        }
        return;
    }
    DialogWindow::keyPressEvent(e);  // Esc -> reject -> OnCancel
}
