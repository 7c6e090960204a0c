#pragma once
#include <QString>
class QWidget;
// A message with one OK button and no icon, captioned caption (the program passes its name, as
// the platform's box took it), modal to the window of parent only. Without a parent it belongs
// to the active window, and when none of the program's windows is active (a change made from
// the desktop's player controls, say) to the window given to SetMessageBoxOwner.
void MessageBoxOk(const QString &caption, const QString &text, QWidget *parent = nullptr);
// A question with two buttons, owned as MessageBoxOk's box is; Esc and the close box answer
// no, and no is the default, so a stray Enter changes nothing. True for yes.
bool MessageBoxYesNo(const QString &caption, const QString &text, const QString &yes, const QString &no,
                     QWidget *parent = nullptr);
// The window that owns a box nobody else does: the program's main window, as the classic
// message box falls back to it. Kept until that window is deleted.
void SetMessageBoxOwner(QWidget *window);
