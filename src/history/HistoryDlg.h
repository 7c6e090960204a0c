#pragma once
// The play history window: the list of played videos, play again, delete.
// Closing it (close box, Esc, Enter off the buttons) only hides it (ModelessWindow);
// destroying it writes the history file.
#include <QHash>
#include <QIcon>
#include <QSet>

#include "history/HistoryHost.h"
#include "history/HistoryList.h"
#include "platform/ModelessWindow.h"

class QTreeWidget;
class QTreeWidgetItem;

class CHistoryDlg : public ModelessWindow {
    Q_OBJECT
public:
    CHistoryDlg();

    HistoryList m_items;                // index 0 is the newest
    HistoryHost *m_pControl = nullptr;  // the owner; set before Create, not owned
    QTreeWidget *m_listCtrl = nullptr;  // IDC_HISTORYLIST, once created

    // Records a played video first in the list unless its ID is there; refreshes the rows and
    // saves the history.
    void AddHistoryItem(HistoryItem item);
    void LoadHistory();
    // Writes the history file; a failure goes to standard error only.
    void SaveHistory();
    // Refills the rows from m_items, keeping the selected video selected and in view.
    void RefreshHistoryList();
    // Records where videoId's playback stopped, shows it in its row and saves the history
    // (a failure goes to standard error only: this runs every few seconds).
    void SetPosition(const QString &videoId, int seconds);
    // videoId's saved position in whole seconds, -1 when none.
    int PositionOf(const QString &videoId) const;
    // What videoId's row tells of its keep in the service's store (保存中 42%, 保存済み, why it
    // stopped; empty: nothing), and whether it is kept (marked beside its ID). Kept apart from the list: the store is not the history's, and
    // an entry that leaves the history leaves its kept video as it is.
    void SetKeepText(const QString &videoId, const QString &text, bool kept);
    QString KeepTextOf(const QString &videoId) const { return m_keepTexts.value(videoId); }
    // The row the user last selected, -1 after every refill until one is selected again.
    int GetSelectionMark() const { return m_selectionMark; }

    // Writes History.ini, then hides the window. Does not save when the window was
    // never created, so a history that was never read is never written over.
    bool DestroyWindow() override;

public slots:
    // Play, delete and the title refetch do nothing while a lookup runs (LongCommand).
    void OnPlay();
    void OnDelete();  // saves the history
    void OnGetTitles();  // one lookup per untitled entry; saves the history when a title came
    void OnKeep();       // 保存 of the selected entry, through the owner

signals:
    // キューに追加 on the selected entry (its key or its menu entry): the owner's queue takes it,
    // the title as the history keeps it, character references decoded.
    void addToQueueRequested(const QString &videoId, const QString &title);

protected:
    bool OnInitDialog() override;

private:
    void OnListDblClk();
    void onSelectionChanged();
    bool hasMark() const;
    // Writes the file after a change of the list, telling the user once when it fails.
    void saveAsYouGo();
    void showKeep(QTreeWidgetItem *row, const QString &videoId);

    int m_selectionMark = -1;
    QHash<QString, QString> m_keepTexts;  // by ID
    QSet<QString> m_kept;
    QIcon m_keptIcon;  // the style's, asked once: each ask is a theme lookup
    bool m_refilling = false;
};
