#pragma once
// What the desktop may ask of a running Zembrin (a later start, the media-player interface):
// load an ID or URL as typed and Load pressed, and bring the main window to the front.
#include <QString>

class CZembrinDlg;
class QWidget;

// Puts target into the VideoID box and presses Load. Empty, a main window no longer shown, or
// a lookup running (its Load would be dropped) does nothing.
void LoadFromOutside(CZembrinDlg &main, const QString &target);
// Shows window if hidden or minimized, raises it and asks for the focus.
void BringToFront(QWidget *window);
