#pragma once
// Glass frame helpers. They read the platform's version record once (kept only after a
// successful read) and use desktop composition only from version 6 on. Linux has no such
// record, so here they always report -1: no composition, no glass.
class QWidget;

using BOOL = int;
using HRESULT = long;

struct MARGINS {
    int cxLeftWidth = 0;
    int cxRightWidth = 0;
    int cyTopHeight = 0;
    int cyBottomHeight = 0;
};

// Stores the composition state in *pfEnabled; -1 (and 0 stored) without a usable platform.
HRESULT QueryGlassEnabled(BOOL *pfEnabled);
// Extends the frame into the client area; -1 without a usable platform.
HRESULT ExtendGlassFrame(QWidget *wnd, const MARGINS &margins);
