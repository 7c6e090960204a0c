#pragma once
#include <QString>
class QWidget;
// A message with one OK button and no icon, captioned with the program's name, modal to the
// window of parent (the active window when null) only.
void MessageBoxOk(const QString &text, QWidget *parent = nullptr);

// Tells the user that the file fileName (a bare name such as "History.ini") could not be
// saved: "<fileName>を保存できません。" in a message box as above, the first time per file
// and run only, and never while the program is closing (a shutdown must not wait on a box).
// The caller writes the details to standard error.
void SaveFailedMessage(const QString &fileName);
