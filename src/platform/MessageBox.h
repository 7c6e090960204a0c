#pragma once
#include <QString>
class QWidget;
// A modal message with one OK button and no icon, captioned caption (the program passes its
// name, as the platform's box took it).
void MessageBoxOk(const QString &caption, const QString &text, QWidget *parent = nullptr);
