#pragma once
// The main window: the control panel, the "Powered By Kestwick" link, and a context menu
// that stands in for the title-bar menu (X11 and Wayland window managers don't let a program
// extend theirs).
#include <QIcon>

#include "app/Glass.h"
#include "platform/TemplateDialog.h"
#include "video/ControlDlg.h"

class QMenu;

// Command ids of the window menu.
constexpr unsigned IDM_ABOUTBOX = 0x0010;
constexpr unsigned SC_MINIMIZE = 0xF020;
constexpr unsigned SC_CLOSE = 0xF060;

class CZembrinDlg : public TemplateDialog {
    Q_OBJECT
public:
    CZembrinDlg();
    ~CZembrinDlg() override;

    // Destroys the control panel first (it saves the settings and the history), then itself.
    bool DestroyWindow() override;
    void OnSysCommand(unsigned nID, qintptr lParam);
    // The window menu, once OnInitDialog has run.
    QMenu *GetSystemMenu() const { return m_pSysMenu; }
    QIcon OnQueryDragIcon() const { return m_hIcon; }

    // Enter reaches the window as the OK command; it never closes it.
    void accept() override { OnOK(); }
    // Every way of closing ends here: a lookup under way ends at once, and the window closes
    // once its command has unwound (the modal run cannot return before).
    void done(int r) override;

    CControlDlg m_controlDlg;
    BOOL m_bGlass = 0;
    MARGINS m_margins;
    QIcon m_hIcon;

protected:
    bool OnInitDialog() override;
    void OnOK() {}
    void OnCompositionChanged();

    void paintEvent(QPaintEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void showSystemMenu(const QPoint &globalPos);

    QMenu *m_pSysMenu = nullptr;
    bool m_shownOnce = false;
};
