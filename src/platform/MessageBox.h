#pragma once
#include <QString>
class QWidget;
// A modal message with one OK button and no icon, captioned with the program's name.
void MessageBoxOk(const QString &text, QWidget *parent = nullptr);
