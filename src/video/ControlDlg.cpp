#include "video/ControlDlg.h"

#include "res/Templates.h"

// Placeholder until the Load flow lands: the panel's window with its layout only.
CControlDlg::CControlDlg() : TemplateDialog(ControlPanelTemplate()) {}

bool CControlDlg::DestroyWindow() { return TemplateDialog::DestroyWindow(); }
