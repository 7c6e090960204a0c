#include "platform/MessageBox.h"

#include <QApplication>
#include <QMessageBox>

#include "platform/OwnerModal.h"

void MessageBoxOk(const QString &caption, const QString &text, QWidget *parent) {
    if (!parent) parent = QApplication::activeWindow();
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent);
    ExecOwnerModal(box, parent);
}
