#pragma once
// The control panel inside the main window (VideoID box, Load, play history).
#include "platform/TemplateDialog.h"

class CControlDlg : public TemplateDialog {
    Q_OBJECT
public:
    CControlDlg();
    bool DestroyWindow() override;
};
