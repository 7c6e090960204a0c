#pragma once
// The boxes that carry the program's name (res/ProgramIds.h), and Qt's own texts.
#include <QString>

#include "res/ProgramIds.h"
class QWidget;

// Qt's own texts (the edit boxes' menu, ...) in Japanese, like every text of the program.
void InstallQtTexts();
// A message box with OK, captioned with the program's name.
void AfxMessageBox(const QString &text, QWidget *parent = nullptr);
// Tells the user that the file fileName (SettingsFileName(), HistoryFileName()) could not be
// saved: "<fileName>を保存できません。", the first time per file and run only, and never while
// the program is closing (a shutdown must not wait on a box). The caller writes the details to
// standard error.
void SaveFailedMessage(const QString &fileName);
