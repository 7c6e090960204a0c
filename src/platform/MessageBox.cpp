#include "platform/MessageBox.h"

#include <QApplication>
#include <QMessageBox>

void MessageBoxOk(const QString &caption, const QString &text, QWidget *parent) {
    if (!parent) parent = QApplication::activeWindow();
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent);
    box.exec();
}
