#pragma once
// The main window: the control panel, the "Powered By Kestwick" link, and a context menu
// that stands in for the title-bar menu (X11 and Wayland window managers don't let a program
// extend theirs).
#include <QIcon>
#include <memory>

#include "app/Glass.h"
#include "platform/DialogWindow.h"
#include "video/ControlDlg.h"
#include "video/KeptDlg.h"
#include "video/QueueDlg.h"
#include "video/SearchDlg.h"

class PlayThrough;
class QMenu;

// Command ids of the window menu.
constexpr unsigned IDM_ABOUTBOX = 0x0010;
constexpr unsigned IDM_SEARCH = 0x0020;
constexpr unsigned IDM_RESOLVER = 0x0030;
constexpr unsigned IDM_QUEUE = 0x0040;
constexpr unsigned IDM_KEPT = 0x0050;
constexpr unsigned SC_MINIMIZE = 0xF020;
constexpr unsigned SC_CLOSE = 0xF060;

class CZembrinDlg : public DialogWindow {
    Q_OBJECT
public:
    CZembrinDlg();
    ~CZembrinDlg() override;

    // The last saves of a run, made by DoModal when the main window closes:
    //   CZembrinDlg::DestroyWindow
    //     CControlDlg::DestroyWindow
    //       CHistoryDlg::DestroyWindow   writes History.ini (the play history)
    //       CPlayerDlg (base)            hides the player panel
    //       SaveSettings                 writes Zembrin.ini (the last VideoID)
    //     base                           hides the main window
    // Both files go to the program directory. They are also saved as they change (the history
    // on every add, delete and title refetch, Zembrin.ini when the current ID changes), so a
    // run that skips this (a crash, SIGKILL, a lost display) loses nothing.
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
    CSearchDlg m_searchDlg;  // owned by this window, hidden until asked for
    CQueueDlg m_queueDlg;    // the same; its queue read from Queue.ini at start
    CKeptDlg m_keptDlg;      // the same; its listing read from the service when shown
    // With a movie control only; goes before the windows it watches.
    std::unique_ptr<PlayThrough> m_playThrough;
    BOOL m_bGlass = 0;
    MARGINS m_margins;
    QIcon m_hIcon;

signals:
    // yt-dlp の設定 in the window menu: the resolver window (its set-up, the sign-in setting).
    void resolverWindowRequested();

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
