#pragma once
// The kept videos' window (保存したビデオ): what the service keeps, with its title, size, the
// date it was kept (or how far its keep has got) and its quality; 再生 plays one from the
// store, 削除 asks first and frees its files; the store's total and the disk's free space
// below. Owned by the main window; closing it only hides it (ModelessWindow). The listing is
// read again each time the window is shown; while it shows a keep under way, it follows the
// control panel's poll of the same listing (VideoKeeping::FollowListing).
#include "platform/Background.h"
#include "platform/ModelessWindow.h"
#include "video/KeptVideos.h"

class CControlDlg;
class QLabel;
class VideoKeeping;
class QTreeWidget;

class CKeptDlg : public ModelessWindow {
    Q_OBJECT
public:
    CKeptDlg();

    CControlDlg *m_pControl = nullptr;  // plays through its LoadFound; set before Create
    QTreeWidget *m_listCtrl = nullptr;  // IDC_KEPTLIST, once created

    // Shows the window in front with the focus on the list (and so reads the listing again).
    void Open();
    // Reads the listing again (once more after the one under way, if any).
    void Refresh();
    const QList<KeptRow> &Rows() const { return m_rows; }
    QString SpaceText() const;

    bool DestroyWindow() override;

signals:
    // A listing (or why there is none) is shown.
    void rowsShown();

public slots:
    void OnPlay();    // the selected video, through the control panel
    void OnDelete();  // asks, then deletes the selected video's keep
    void OnOK() override;  // Enter on the list plays

protected:
    bool OnInitDialog() override;
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    void shown(const KeptListing &listing);
    void showListing(const KeptListing &listing);
    VideoKeeping *keeping() const;
    void follow(bool on);
    void showRows(const QString &select);
    int selectedRow() const;
    void setSpace(const QString &text);

    QList<KeptRow> m_rows;
    QLabel *m_space = nullptr;
    StopFlag m_stop;
    bool m_reading = false;
    bool m_again = false;
};
