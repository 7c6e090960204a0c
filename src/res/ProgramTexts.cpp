/*
 * Shows message boxes under the program's name and installs Qt's Japanese texts.
 */
#include "res/ProgramTexts.h"

#include <QSet>

#include "platform/LongCommand.h"
#include "platform/MessageBox.h"
#include "platform/QtTranslation.h"

void InstallQtTexts() { InstallQtTranslation(QStringLiteral("ja")); }

void AfxMessageBox(const QString &text, QWidget *parent) { MessageBoxOk(ProgramName(), text, parent); }

void SaveFailedMessage(const QString &fileName) {
    static QSet<QString> told;
    if (LongCommand::Abandoned() || told.contains(fileName)) return;
    // Noted before the box opens, so another failure while it waits adds no second box.
    told.insert(fileName);
    AfxMessageBox(fileName + QStringLiteral("を保存できません。"));
}
