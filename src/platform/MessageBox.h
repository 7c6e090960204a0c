#pragma once
#include <QString>
class QWidget;
// A message with one OK button and no icon, captioned caption (the program passes its name, as
// the platform's box took it), modal to the window of parent (the active window when null) only.
void MessageBoxOk(const QString &caption, const QString &text, QWidget *parent = nullptr);
