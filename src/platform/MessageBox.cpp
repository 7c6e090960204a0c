/*
 * Each call picks an owner, builds its box on the stack and blocks in ExecOwnerModal until the box
 * is answered.
 */
#include "platform/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "platform/OwnerModal.h"

namespace {
// The QPointer turns null when its window is deleted, so a later box gets a null parent instead of
// a dangling one.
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

bool MessageBoxYesNo(const QString &caption, const QString &text, const QString &yes, const QString &no,
                     QWidget *parent) {
    if (!parent) parent = QApplication::activeWindow();
    if (!parent) parent = fallbackOwner();
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.button(QMessageBox::Yes)->setText(yes);
    box.button(QMessageBox::No)->setText(no);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    ExecOwnerModal(box, parent);
    // Esc and the close box count as a click on the escape button, No, so they compare unequal to
    // Yes here.
    return box.clickedButton() == box.button(QMessageBox::Yes);
}
