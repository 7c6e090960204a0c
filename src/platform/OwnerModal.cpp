#include "platform/OwnerModal.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

namespace {

struct Run {
    QPointer<QWidget> owner;
    QPointer<QDialog> dialog;
};

// The running dialogs, innermost last.
QList<Run> &runs() {
    static QList<Run> list;
    return list;
}

bool isUserInput(const QEvent *e) {
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        return true;
    default:
        return false;
    }
}

// The top-level widget an event's receiver belongs to: a widget's window, a window's widget,
// or, for a shortcut or an action, that of its nearest widget ancestor.
QWidget *topLevelOf(QObject *receiver) {
    for (QObject *o = receiver; o; o = o->parent()) {
        if (auto *w = qobject_cast<QWidget *>(o)) return w->window();
        if (auto *win = qobject_cast<QWindow *>(o)) {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top->windowHandle() && (top->windowHandle() == win || top->windowHandle()->isAncestorOf(win)))
                    return top;
            return nullptr;
        }
    }
    return nullptr;
}

class OwnerInputFilter : public QObject {
public:
    bool eventFilter(QObject *receiver, QEvent *e) override {
        const bool input = isUserInput(e);
        const bool closeBox = e->type() == QEvent::Close && e->spontaneous();
        if (!input && !closeBox) return false;
        QWidget *top = topLevelOf(receiver);
        if (!top) return false;
        for (qsizetype i = runs().size() - 1; i >= 0; --i) {
            const Run &run = runs().at(i);
            // A dialog that has closed frees its owner at once, before its run has unwound:
            // a shutdown closes the box, then the owner, in one go.
            if (run.owner != top || !run.dialog || !run.dialog->isVisible()) continue;
            if (e->type() == QEvent::MouseButtonPress && run.dialog) {
                // A click on the disabled owner brings its dialog forward.
                run.dialog->raise();
                run.dialog->activateWindow();
            }
            // An accepted override keeps the key from firing the owner's shortcuts.
            if (e->type() == QEvent::ShortcutOverride) e->accept();
            else e->ignore();
            return true;
        }
        return false;
    }
};

// Qt names a parentless dialog's owner to the X window manager as the program's client leader:
// name the real owner once the dialog is mapped, so it stacks and groups with that window.
void nameOwnerToX(QDialog &dialog, QWidget *owner) {
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return;
    const xcb_window_t window = xcb_window_t(dialog.winId());
    const xcb_window_t ownerWindow = xcb_window_t(owner->winId());
    xcb_change_property(x11->connection(), XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_TRANSIENT_FOR,
                        XCB_ATOM_WINDOW, 32, 1, &ownerWindow);
    xcb_flush(x11->connection());
}
}  // namespace

int ExecOwnerModal(QDialog &dialog, QWidget *owner) {
    if (owner) owner = owner->window();
    if (!owner) return dialog.exec();

    // Placed and stacked over its owner first, then let go of it as Qt's transient child, so
    // that Qt's modality does not reach the owner's other windows.
    if (dialog.parentWidget() != owner) dialog.setParent(owner, dialog.windowFlags() | Qt::Dialog);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.winId();
    if (QWindow *handle = dialog.windowHandle()) handle->setTransientParent(nullptr);

    static OwnerInputFilter *filter = nullptr;
    if (!filter) {
        filter = new OwnerInputFilter;
        qApp->installEventFilter(filter);
    }
    runs().append({owner, &dialog});
    QPointer<QWidget> ownerAlive(owner);
    QTimer::singleShot(0, &dialog, [&dialog, ownerAlive] {
        if (ownerAlive) nameOwnerToX(dialog, ownerAlive);
    });
    const int result = dialog.exec();
    for (qsizetype i = runs().size() - 1; i >= 0; --i) {
        if (runs().at(i).dialog == &dialog) {
            runs().removeAt(i);
            break;
        }
    }
    return result;
}

