/*
 * Turns the ways of closing a window into overridable hooks, and routes a watched list's
 * double-clicks and keys to callbacks. Esc arrives through reject, the close box through
 * closeEvent, Enter through keyPressEvent. The list's events pass eventFilter before the list
 * handles them.
 */
#include "platform/ModelessWindow.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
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

void ModelessWindow::WatchList(QAbstractItemView *list, ListActions actions) {
    m_list = list;
    m_listActions = std::move(actions);
    // Double-clicks on empty space reach the viewport, not the items.
    list->viewport()->installEventFilter(this);
    // Key presses go to the list itself, not its viewport, so both need the filter.
    list->installEventFilter(this);
}

bool ModelessWindow::eventFilter(QObject *watched, QEvent *e) {
    if (m_list && watched == m_list->viewport() && e->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton) {
        const ListActions &a = m_listActions;
        if (a.play && (a.playOnEmptySpace || m_list->indexAt(static_cast<QMouseEvent *>(e)->pos()).isValid())) a.play();
        return true;
    }
    if (m_list && watched == m_list && e->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(e);
        if (m_listActions.remove && k->key() == Qt::Key_Delete && k->modifiers() == Qt::NoModifier) {
            m_listActions.remove();
            return true;
        }
        // Shift+Delete, or Delete with no remove set, also gets here; a key declined by keys goes
        // on to the base filter.
        if (m_listActions.keys && m_listActions.keys(*k)) return true;
    }
    return DialogWindow::eventFilter(watched, e);
}

// The base reject is not called, so OnCancel alone decides what Esc does.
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
        // Enter stops here, which keeps QDialog from clicking a default button.
        return;
    }
    DialogWindow::keyPressEvent(e);  // Esc -> reject -> OnCancel
}
