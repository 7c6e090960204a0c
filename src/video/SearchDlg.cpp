/*
 * Runs a video search in the background, fills the list with the answer, then fetches the pictures
 * one task each. Row i of the list and entry i of m_found are the same video, so both are cleared
 * and filled together and the buttons look a video up by its row. Stopping raises m_generation,
 * and an answer carrying an older number is dropped when it arrives. m_searching stays true from
 * the start of the search until the last picture is in.
 */
#include "video/SearchDlg.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "res/AddToQueue.h"
#include "res/ProgramTexts.h"
#include "res/Resource.h"
#include "res/Templates.h"
#include "video/ControlDlg.h"
#include "video/VideoKeeping.h"

namespace {
enum Column { TitleColumn, ChannelColumn, LengthColumn };
}

CSearchDlg::CSearchDlg() : ModelessWindow(SearchTemplate()) {}

bool CSearchDlg::OnInitDialog() {
    ModelessWindow::OnInitDialog();
    m_listCtrl = Item<QTreeWidget>(IDC_RESULTLIST);
    m_words = Item<QLineEdit>(IDC_SEARCHWORDS);
    m_status = Item<QLabel>(IDC_SEARCHSTATUS);
    m_words->setMaxLength(kMaxWords);
    m_listCtrl->setAccessibleName(QStringLiteral("検索結果"));
    m_listCtrl->setColumnCount(3);
    m_listCtrl->setHeaderLabels({QStringLiteral("タイトル"), QStringLiteral("チャンネル"), QStringLiteral("長さ")});
    m_listCtrl->header()->setSectionsMovable(false);
    m_listCtrl->setIconSize(QSize(kPictureWidth, kPictureHeight));
    // The title takes what the channel and the length leave, so every column shows without
    // scrolling sideways.
    m_listCtrl->header()->setStretchLastSection(false);
    m_listCtrl->header()->setSectionResizeMode(TitleColumn, QHeaderView::Stretch);
    m_listCtrl->setColumnWidth(ChannelColumn, 100);
    m_listCtrl->setColumnWidth(LengthColumn, 50);
    m_listCtrl->setAllColumnsShowFocus(true);
    WatchList(m_listCtrl, {.play = [this] { OnPlay(); }});

    connect(Item<QPushButton>(IDC_SEARCH), &QPushButton::clicked, this, &CSearchDlg::OnSearch);
    connect(Item<QPushButton>(IDC_PLAYFOUND), &QPushButton::clicked, this, &CSearchDlg::OnPlay);
    connect(Item<QPushButton>(IDCANCEL), &QPushButton::clicked, this, &CSearchDlg::OnClose);
    // キューに追加: the selected result, as the search found it.
    connect(AddToQueueAction(m_listCtrl), &QAction::triggered, this, [this] {
        // The current item can be unselected, and then it does not count as chosen; -1 fails the
        // range check below.
        QTreeWidgetItem *item = m_listCtrl->currentItem();
        const int row = item && item->isSelected() ? m_listCtrl->indexOfTopLevelItem(item) : -1;
        if (row < 0 || row >= m_found.size()) return;
        emit addToQueueRequested(m_found.at(row).id, m_found.at(row).title, m_found.at(row).duration);
    });
    connect(Item<QPushButton>(IDC_KEEPFOUND), &QPushButton::clicked, this, &CSearchDlg::OnKeep);
    return true;
}

void CSearchDlg::Open(const QString &words) {
    BringToFront();
    // Null, the default argument, means no words were given and only moves the focus. An empty but
    // non-null string goes on to OnSearch.
    if (words.isNull()) {
        m_words->setFocus();
        return;
    }
    m_words->setText(SearchWordsOf(words));
    OnSearch();
}

void CSearchDlg::setStatus(const QString &text) {
    m_status->setText(text);
    m_status->setAccessibleName(text);
}

void CSearchDlg::setBusy(bool busy) {
    m_searching = busy;
    // This window's own: the main window and the Player stay as they are.
    if (busy) setCursor(Qt::WaitCursor);
    else unsetCursor();
}

void CSearchDlg::stopSearch() {
    m_stop.Stop();
    // The stopped flag is replaced, or the next search would start with one already stopped.
    m_stop = StopFlag();
    // Stopping alone does not recall an answer that is already on its way back. A search begun at
    // generation 4 finds 5 here when it returns and is ignored.
    ++m_generation;
    m_picturesLeft = 0;
    setBusy(false);
}

void CSearchDlg::OnSearch() {
    // Comes first even when the box turns out empty, so the old search cannot fill the list
    // cleared below.
    stopSearch();
    const QString words = SearchWordsOf(m_words->text());
    m_listCtrl->clear();
    m_found.clear();
    if (words.isEmpty()) {
        setStatus(QStringLiteral("検索する言葉を入力してください。"));
        emit resultsShown();
        return;
    }
    setStatus(QStringLiteral("検索中…"));
    setBusy(true);
    const unsigned generation = m_generation;
    // Copied, as the work runs in the background while stopSearch may replace the member.
    const StopFlag stop = m_stop;
    Background::WhenDone(this, Background::Run([words, stop] { return SearchVideos(words, stop); }),
                         [this, generation](const SearchOutcome &outcome) {
                             if (generation == m_generation) showOutcome(outcome);
                         });
}

void CSearchDlg::showOutcome(const SearchOutcome &outcome) {
    if (outcome.result != 0) {
        // No pictures will follow a failure, so the busy state ends here.
        setBusy(false);
        setStatus(SearchFailureText(outcome));
        emit resultsShown();
        return;
    }
    m_found = outcome.found;
    QList<QTreeWidgetItem *> rows;
    for (const FoundVideo &f : m_found) {
        auto *row = new QTreeWidgetItem(
            {f.title.isEmpty() ? f.id : f.title, f.channel, DurationText(f.duration)});
        row->setToolTip(TitleColumn, row->text(TitleColumn));
        // Spoken whole, so a row reads as it looks.
        QStringList spoken{row->text(TitleColumn)};
        if (!f.channel.isEmpty()) spoken << f.channel;
        // A negative length is left out of the spoken text, though its column is still filled.
        if (f.duration >= 0) spoken << DurationText(f.duration);
        row->setData(TitleColumn, Qt::AccessibleTextRole, spoken.join(QStringLiteral("、")));
        rows.append(row);
    }
    m_listCtrl->addTopLevelItems(rows);
    if (!rows.isEmpty()) m_listCtrl->setCurrentItem(rows.first());
    setStatus(rows.isEmpty() ? QStringLiteral("見つかりませんでした。")
                             : QStringLiteral("%1件見つかりました。").arg(rows.size()));
    // Needs m_found and the rows in place, since each picture finds its row by index. It also
    // settles m_searching, which the last line reads.
    fetchPictures();
    emit resultsShown();
    // With no picture to wait for, no callback would ever send this signal.
    if (!m_searching) emit picturesDone();
}

void CSearchDlg::fetchPictures() {
    const unsigned generation = m_generation;
    const StopFlag stop = m_stop;
    m_picturesLeft = 0;
    for (int i = 0; i < m_found.size(); ++i) {
        const QString path = m_found.at(i).thumbnail;
        if (path.isEmpty()) continue;
        ++m_picturesLeft;
        // Decoding and scaling stay in the background; the QPixmap is made in the callback, as
        // pixmaps belong to the GUI thread. The shape is kept, so a 480x360 picture becomes 48x36
        // within the 64x36 box.
        auto work = [path, stop] {
            QImage image = QImage::fromData(FetchThumbnail(path, stop));
            if (image.isNull()) return image;
            return image.scaled(kPictureWidth, kPictureHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        };
        Background::WhenDone(this, Background::Run(work), [this, generation, i](const QImage &image) {
            // Returns before the countdown, so late pictures of an ended search do not lower the
            // new search's count.
            if (generation != m_generation) return;
            if (!image.isNull() && i < m_listCtrl->topLevelItemCount())
                m_listCtrl->topLevelItem(i)->setIcon(TitleColumn, QPixmap::fromImage(image));
            // A failed picture counts down too, otherwise one failure would leave the window busy
            // for good. With three pictures, the third callback brings the count to 0, whatever
            // order they come in.
            if (--m_picturesLeft == 0) {
                setBusy(false);
                emit picturesDone();
            }
        });
    }
    setBusy(m_picturesLeft > 0);
}

void CSearchDlg::OnPlay() {
    const int row = m_listCtrl->currentItem() && m_listCtrl->currentItem()->isSelected()
                        ? m_listCtrl->indexOfTopLevelItem(m_listCtrl->currentItem())
                        : -1;
    if (row < 0 || row >= m_found.size()) {
        AfxMessageBox(QStringLiteral("再生したVideoを選択してください."), this);
        return;
    }
    if (m_pControl) m_pControl->LoadFound(m_found.at(row).id, m_found.at(row).title);
}

void CSearchDlg::OnKeep() {
    const int row = m_listCtrl->currentItem() && m_listCtrl->currentItem()->isSelected()
                        ? m_listCtrl->indexOfTopLevelItem(m_listCtrl->currentItem())
                        : -1;
    if (row < 0 || row >= m_found.size()) {
        AfxMessageBox(QStringLiteral("保存するVideoを選択してください."), this);
        return;
    }
    VideoKeeping *keeping = m_pControl ? m_pControl->Keeping() : nullptr;
    if (!keeping) return;
    if (!m_followsKeeps) {
        // Connected once only; a second connection would set the status twice for each change. The
        // handler reads m_keepingId when it runs, so the status follows just the video last asked
        // for.
        m_followsKeeps = true;
        connect(keeping, &VideoKeeping::stateChanged, this, [this, keeping](const QString &id) {
            if (id == m_keepingId) setStatus(KeepStateText(keeping->StateOf(id)));
        });
    }
    // Set before Keep, so that a state change sent during that call already matches.
    m_keepingId = m_found.at(row).id;
    keeping->Keep(m_keepingId);
}

// While pictures are still loading this counts as searching: the first Esc ends that and leaves
// the rows in place, the next one hides the window.
void CSearchDlg::OnCancel() {
    if (m_searching) {
        stopSearch();
        setStatus(QStringLiteral("検索を中止しました。"));
        return;
    }
    hide();
}

void CSearchDlg::OnClose() {
    if (m_searching) {
        stopSearch();
        setStatus(QStringLiteral("検索を中止しました。"));
    }
    hide();
}

void CSearchDlg::OnOK() {
    if (focusWidget() == m_listCtrl) OnPlay();
    else OnSearch();
}

// Ending the search first makes answers that arrive afterwards stale, so they do not touch the
// list.
bool CSearchDlg::DestroyWindow() {
    stopSearch();
    return ModelessWindow::DestroyWindow();
}
