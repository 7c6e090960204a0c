/*
 * Shows the play history in a three-column list and carries out its commands: play, delete, keep,
 * queue and title lookup. The rows mirror m_items index for index, so adding, deleting or titling
 * entries refills them all, while a new position or keep text is written into its one row.
 * Commands act on m_selectionMark, which a refill carries over by video ID. Playing, keeping and
 * looking up go through m_pControl; queueing goes out as a signal. The file is read while the
 * window is being created, and changes are saved from then on.
 */
#include "history/HistoryDlg.h"

#include <QAction>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>

#include "history/CharacterReferences.h"
#include "history/ResumePosition.h"
#include "platform/AppContext.h"
#include "platform/LongCommand.h"
#include "res/AddToQueue.h"
#include "res/ProgramFiles.h"
#include "res/ProgramTexts.h"
#include "res/Resource.h"
#include "res/Templates.h"

namespace {

// The title, then where playback stopped.
QString rowTitle(const HistoryItem &item) {
    const QString title = DecodeCharacterReferences(item.Title);
    // Both 0 and -1 (not known) show the bare title; a position of 75 adds two spaces and "1:15".
    if (item.Position <= 0) return title;
    return title + QStringLiteral("  ") + PositionText(item.Position);
}
QString historyPath() { return AppFilePath(HistoryFileName()); }
}  // namespace

CHistoryDlg::CHistoryDlg() : ModelessWindow(HistoryTemplate()) {}

bool CHistoryDlg::OnInitDialog() {
    ModelessWindow::OnInitDialog();
    m_listCtrl = Item<QTreeWidget>(IDC_HISTORYLIST);

    connect(Item<QPushButton>(IDC_GETTITLES), &QPushButton::clicked, this, &CHistoryDlg::OnGetTitles);
    connect(Item<QPushButton>(IDC_PLAY), &QPushButton::clicked, this, &CHistoryDlg::OnPlay);
    connect(Item<QPushButton>(IDC_DELETE), &QPushButton::clicked, this, &CHistoryDlg::OnDelete);
    connect(Item<QPushButton>(IDC_KEEPENTRY), &QPushButton::clicked, this, &CHistoryDlg::OnKeep);
    connect(m_listCtrl, &QTreeWidget::itemSelectionChanged, this, &CHistoryDlg::onSelectionChanged);
    // キューに追加: the selected entry, as the history keeps it.
    connect(AddToQueueAction(m_listCtrl), &QAction::triggered, this, [this] {
        if (!hasMark()) return;
        const HistoryItem &item = m_items.at(m_selectionMark);
        emit addToQueueRequested(item.VideoID, DecodeCharacterReferences(item.Title));
    });
    // Double-clicks on empty space count too (OnPlay asks for a row).
    WatchList(m_listCtrl, {.play = [this] { OnListDblClk(); }, .playOnEmptySpace = true});

    LoadHistory();

    // The third column tells what the service's store holds of each video.
    m_listCtrl->setColumnCount(3);
    m_listCtrl->setHeaderLabels({QStringLiteral("VideoID"), QStringLiteral("Video Title"), QStringLiteral("保存")});
    m_listCtrl->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_listCtrl->header()->setSectionsMovable(false);
    m_listCtrl->setColumnWidth(0, 100);
    m_listCtrl->setColumnWidth(1, 400);
    m_listCtrl->setColumnWidth(2, 100);
    m_listCtrl->setAllColumnsShowFocus(true);
    // Grid lines; a style sheet on items must restate the selection colours.
    m_listCtrl->setStyleSheet(QStringLiteral(
        "QTreeView::item { border-right: 1px solid palette(midlight); border-bottom: 1px solid palette(midlight); }"
        "QTreeView::item:selected { background: palette(highlight); color: palette(highlighted-text); }"));
    RefreshHistoryList();
    return true;
}

void CHistoryDlg::AddHistoryItem(HistoryItem item) {
    // An ID already in the list changes nothing: the old entry keeps its place, title and
    // position, and there is no refill or save.
    if (!m_items.Add(item)) return;
    RefreshHistoryList();
    saveAsYouGo();
}

void CHistoryDlg::LoadHistory() { m_items.Load(historyPath()); }

void CHistoryDlg::SaveHistory() { m_items.Save(AppFilePathForSave(HistoryFileName())); }

void CHistoryDlg::SetPosition(const QString &videoId, int seconds) {
    const int i = m_items.IndexOf(videoId);
    // A video without an entry is ignored, and a repeated position costs no file write.
    if (i < 0 || m_items.at(i).Position == seconds) return;
    m_items.SetPosition(i, seconds);
    // Only this cell is rewritten, so the selection and scroll position stay put. The count check
    // covers a list whose rows are not filled yet.
    if (m_listCtrl && i < m_listCtrl->topLevelItemCount())
        m_listCtrl->topLevelItem(i)->setText(1, rowTitle(m_items.at(i)));
    if (IsCreated()) SaveHistory();
}

int CHistoryDlg::PositionOf(const QString &videoId) const {
    const int i = m_items.IndexOf(videoId);
    return i < 0 ? -1 : m_items.at(i).Position;
}

void CHistoryDlg::saveAsYouGo() {
    // Only a history that was read may be written over.
    if (!IsCreated()) return;
    if (!m_items.Save(AppFilePathForSave(HistoryFileName()))) SaveFailedMessage(HistoryFileName());
}

void CHistoryDlg::RefreshHistoryList() {
    if (!m_listCtrl) return;
    // Checked against the rows, not m_items: the caller has already changed m_items, and the old
    // rows still tell which video was selected. If row 2 was selected and a new entry went in
    // first, its ID is found again at row 3.
    const bool hadMark = m_selectionMark >= 0 && m_selectionMark < m_listCtrl->topLevelItemCount();
    const QString selectedId = hadMark ? m_listCtrl->topLevelItem(m_selectionMark)->text(0) : QString();

    // Clearing the rows and setting the current item raise selection signals; onSelectionChanged
    // must ignore them, or it would work on a half-filled list.
    m_refilling = true;
    m_listCtrl->setUpdatesEnabled(false);
    m_listCtrl->clear();
    // Stays -1 when the selected video is gone, so a second press of delete asks for a selection
    // instead of removing the neighbour that moved up.
    m_selectionMark = -1;
    QList<QTreeWidgetItem *> rows;
    rows.reserve(m_items.size());
    for (const HistoryItem &item : m_items.Items()) {
        rows.append(new QTreeWidgetItem({item.VideoID, rowTitle(item), m_keepTexts.value(item.VideoID)}));
        showKeep(rows.last(), item.VideoID);
    }
    m_listCtrl->addTopLevelItems(rows);
    if (hadMark) {
        for (int i = 0; i < rows.size(); ++i) {
            // Loaded files may hold an ID twice; the first row with it takes the mark.
            if (rows[i]->text(0) != selectedId) continue;
            m_selectionMark = i;
            m_listCtrl->setCurrentItem(rows[i]);
            m_listCtrl->scrollToItem(rows[i], QAbstractItemView::EnsureVisible);
            break;
        }
    }
    m_listCtrl->setUpdatesEnabled(true);
    m_refilling = false;
}

void CHistoryDlg::onSelectionChanged() {
    if (m_refilling) return;
    const QList<QTreeWidgetItem *> selected = m_listCtrl->selectedItems();
    // Clearing the selection keeps the mark: it is the row last selected.
    if (!selected.isEmpty()) m_selectionMark = m_listCtrl->indexOfTopLevelItem(selected.first());
}

// Guards every use of the mark as an index into m_items, an empty list included.
bool CHistoryDlg::hasMark() const { return m_selectionMark >= 0 && m_selectionMark < m_items.size(); }

void CHistoryDlg::OnPlay() {
    // While a lookup runs, the commands that play or change the list are dropped.
    if (LongCommand::Running() || !m_pControl) return;
    if (!hasMark()) {
        AfxMessageBox(QStringLiteral("再生したVideoを選択してください."), this);
        return;
    }
    m_pControl->PlayFromHistory(m_items.at(m_selectionMark));
}

void CHistoryDlg::OnListDblClk() { OnPlay(); }

void CHistoryDlg::OnDelete() {
    if (LongCommand::Running()) return;
    if (!hasMark()) {
        AfxMessageBox(QStringLiteral("削除したいデータを選択してください."), this);
        return;
    }
    // The entry goes before the refill, which takes the deleted ID from the old row, finds no
    // match and leaves nothing marked.
    m_items.RemoveAt(m_selectionMark);
    RefreshHistoryList();
    saveAsYouGo();
}

void CHistoryDlg::SetKeepText(const QString &videoId, const QString &text, bool kept) {
    // Text and kept mark are stored even for a video without an entry; if one is added later, the
    // refill shows them.
    if (text.isEmpty()) m_keepTexts.remove(videoId);
    else m_keepTexts.insert(videoId, text);
    if (kept) m_kept.insert(videoId);
    else m_kept.remove(videoId);
    const int i = m_items.IndexOf(videoId);
    if (m_listCtrl && i >= 0 && i < m_listCtrl->topLevelItemCount()) showKeep(m_listCtrl->topLevelItem(i), videoId);
}

void CHistoryDlg::showKeep(QTreeWidgetItem *row, const QString &videoId) {
    row->setText(2, m_keepTexts.value(videoId));
    // The third column may be out of view: a kept video is marked beside its ID too.
    const bool kept = m_kept.contains(videoId);
    if (kept && m_keptIcon.isNull()) m_keptIcon = style()->standardIcon(QStyle::SP_DialogSaveButton);
    // The empty icon clears the mark of a video that is no longer kept.
    row->setIcon(0, kept ? m_keptIcon : QIcon());
}

void CHistoryDlg::OnKeep() {
    // Unlike play and delete, this is not dropped while a lookup runs.
    if (!m_pControl) return;
    if (!hasMark()) {
        AfxMessageBox(QStringLiteral("保存するVideoを選択してください."), this);
        return;
    }
    m_pControl->KeepFromHistory(m_items.at(m_selectionMark));
}

void CHistoryDlg::OnGetTitles() {
    if (LongCommand::Running()) return;
    LongCommand command;
    bool changed = false;
    for (int i = 0; i < m_items.size() && !LongCommand::Abandoned(); ++i) {
        // Entries that have a title are never asked for again.
        if (!m_items.at(i).Title.isEmpty() || !m_pControl) continue;
        QString title;
        // A failed lookup leaves the entry untitled, so the next press tries it again. Abandoned
        // is asked once more here because closing may begin while the lookup is under way.
        if (m_pControl->LookupTitle(m_items.at(i).VideoID, &title) != 0 || LongCommand::Abandoned()) continue;
        m_items.SetTitle(i, title);
        // An empty title found is no reason to write the file.
        changed = changed || !title.isEmpty();
    }
    RefreshHistoryList();
    // When the program is closing, its last save follows at once.
    if (changed && !LongCommand::Abandoned()) saveAsYouGo();
}

bool CHistoryDlg::DestroyWindow() {
    // Saved first, because the base class ends the created state that IsCreated reports; a second
    // call therefore writes nothing.
    if (IsCreated()) SaveHistory();
    return ModelessWindow::DestroyWindow();
}
