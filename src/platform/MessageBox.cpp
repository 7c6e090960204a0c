#include "platform/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QSet>

#include "platform/LongCommand.h"
#include "platform/OwnerModal.h"

void MessageBoxOk(const QString &text, QWidget *parent) {
    if (!parent) parent = QApplication::activeWindow();
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Zembrin"), text, QMessageBox::Ok, parent);
    ExecOwnerModal(box, parent);
}

void SaveFailedMessage(const QString &fileName) {
    static QSet<QString> told;
    if (LongCommand::Abandoned() || told.contains(fileName)) return;
    told.insert(fileName);
    MessageBoxOk(fileName + QStringLiteral("を保存できません。"));
}
