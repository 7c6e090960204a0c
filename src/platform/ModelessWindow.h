#pragma once
// A window that stays open beside the others (no modal run): closing it only hides it, and it
// lives, rows, selection and place kept, until DestroyWindow. Create(owner) with an owner makes
// it a dialog of that owner, kept above it; with none, an application window of its own.
//
//   close box, close()  OnClose: hides unless overridden; the close is always refused, so
//                       close() returns false and the window is never torn down by it
//   Esc                 OnCancel: hides unless overridden
//   Enter               presses the focused push button; anywhere else it is OnOK, which
//                       hides unless overridden, as a modeless dialog's OK does
#include <QPointer>

#include <functional>

#include "platform/DialogWindow.h"

class QAbstractItemView;
class QKeyEvent;

// Shows window (any window, not only these) if hidden or minimized, raises it and asks for
// the focus.
void BringToFront(QWidget *window);

class ModelessWindow : public DialogWindow {
    Q_OBJECT
public:
    using DialogWindow::DialogWindow;

    // Shows the window, perhaps already shown behind another, in front with the focus.
    void BringToFront() { ::BringToFront(this); }

public slots:
    virtual void OnOK();
    virtual void OnCancel();
    virtual void OnClose();

protected:
    // What a window of rows does with its list's own mouse and keys. Each may be left unset.
    struct ListActions {
        std::function<void()> play = {};                   // a left double-click on a row
        bool playOnEmptySpace = false;                      // ... or anywhere in the list
        std::function<void()> remove = {};                 // Delete, without modifiers
        std::function<bool(const QKeyEvent &)> keys = {};  // the list's other keys; true: taken
    };
    // Watches list (once created) for its actions. A left double-click is always taken, so
    // it never starts an edit or expands a row.
    void WatchList(QAbstractItemView *list, ListActions actions);
    bool eventFilter(QObject *watched, QEvent *e) override;

    void reject() override;
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    QPointer<QAbstractItemView> m_list;
    ListActions m_listActions;
};
