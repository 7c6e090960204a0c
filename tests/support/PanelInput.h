#pragma once
// Typing into the running program's control panel through the X server (xdotool), as a user.
#include <QString>

#include "res/Resource.h"
#include "res/Templates.h"
#include "support/XWindows.h"

// Clicks the VideoID box in the main window `mainWid`, empties it and types text.
inline bool typeVideoId(const QString &mainWid, const QString &text) {
    if (!clickControl(mainWid, ControlPanelTemplate(), IDC_VIDEOID)) return false;
    xdo({QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")});
    xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("10"), text});
    return true;
}

// Clicks Load in the main window `mainWid`.
inline bool pressLoad(const QString &mainWid) { return clickControl(mainWid, ControlPanelTemplate(), IDC_LOAD); }
