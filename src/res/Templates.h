#pragma once
// The program's window layouts and fixed texts.
#include "platform/DialogTemplate.h"

const DialogTemplate &AboutTemplate();         // 100
const DialogTemplate &MainTemplate();          // 102
const DialogTemplate &ControlPanelTemplate();  // 129
const DialogTemplate &PlayerTemplate();        // 130
const DialogTemplate &HistoryTemplate();       // 132
const DialogTemplate &SearchTemplate();        // 133
const DialogTemplate &QueueTemplate();         // 134
const DialogTemplate &KeptTemplate();          // 135

// String 101: the About item of the main window's menu.
QString AboutMenuText();
// The main window's menu item that opens the search window.
QString SearchMenuText();
QString QueueMenuText();
QString KeptMenuText();
// The main window's menu item for the resolver window (its set-up and the sign-in setting).
QString ResolverMenuText();
