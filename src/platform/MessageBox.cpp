#include "platform/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

#include "platform/OwnerModal.h"

namespace {
QPointer<QWidget> &fallbackOwner() {
    static QPointer<QWidget> owner;
    return owner;
}
}  // namespace

void SetMessageBoxOwner(QWidget *window) { fallbackOwner() = window; }

void MessageBoxOk(const QString &caption, const QString &text, QWidget *parent) {
    if (!parent) parent = QApplication::activeWindow();
    // Never modal to the whole program: every box has an owner window of ours.
    if (!parent) parent = fallbackOwner();
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent);
    ExecOwnerModal(box, parent);
}
