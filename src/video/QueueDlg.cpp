#include "video/QueueDlg.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include "platform/AppContext.h"
#include "platform/LongCommand.h"
#include "res/ProgramFiles.h"
#include "res/ProgramTexts.h"
#include "res/Resource.h"
#include "res/Templates.h"
#include "video/ControlDlg.h"
#include "video/VideoSearch.h"

namespace {
enum Column { NumberColumn, TitleColumn, LengthColumn };
}

CQueueDlg::CQueueDlg() : ModelessWindow(QueueTemplate()) {}

bool CQueueDlg::OnInitDialog() {
    ModelessWindow::OnInitDialog();
    m_listCtrl = Item<QTreeWidget>(IDC_QUEUELIST);
    m_status = Item<QLabel>(IDC_QUEUESTATUS);
    m_listCtrl->setAccessibleName(QStringLiteral("再生リストの動画"));
    m_listCtrl->setColumnCount(3);
    m_listCtrl->setHeaderLabels({QStringLiteral("番号"), QStringLiteral("タイトル"), QStringLiteral("長さ")});
    m_listCtrl->header()->setSectionsMovable(false);
    m_listCtrl->header()->setStretchLastSection(false);
    m_listCtrl->header()->setSectionResizeMode(TitleColumn, QHeaderView::Stretch);
    m_listCtrl->setColumnWidth(NumberColumn, 56);
    m_listCtrl->setColumnWidth(LengthColumn, 50);
    m_listCtrl->setAllColumnsShowFocus(true);
    m_listCtrl->setRootIsDecorated(false);
    // The list's own keys: Delete removes, Ctrl+Up / Ctrl+Down move the entry.
    WatchList(m_listCtrl, {.play = [this] { OnPlay(); },
                           .remove = [this] { OnDelete(); },
                           .keys = [this](const QKeyEvent &k) {
                               if ((k.key() != Qt::Key_Up && k.key() != Qt::Key_Down) || k.modifiers() != Qt::ControlModifier)
                                   return false;
                               k.key() == Qt::Key_Up ? OnUp() : OnDown();
                               return true;
                           }});

    connect(Item<QPushButton>(IDC_QUEUEPLAY), &QPushButton::clicked, this, &CQueueDlg::OnPlay);
    connect(Item<QPushButton>(IDC_QUEUEDELETE), &QPushButton::clicked, this, &CQueueDlg::OnDelete);
    connect(Item<QPushButton>(IDC_QUEUEUP), &QPushButton::clicked, this, &CQueueDlg::OnUp);
    connect(Item<QPushButton>(IDC_QUEUEDOWN), &QPushButton::clicked, this, &CQueueDlg::OnDown);
    connect(Item<QPushButton>(IDC_QUEUECLEAR), &QPushButton::clicked, this, &CQueueDlg::OnClear);
    connect(Item<QPushButton>(IDCANCEL), &QPushButton::clicked, this, &CQueueDlg::OnClose);

    m_retry = new QTimer(this);
    m_retry->setSingleShot(true);
    m_retry->setInterval(kRetryGapMs);
    connect(m_retry, &QTimer::timeout, this, &CQueueDlg::readPage);
    m_show = new QTimer(this);
    m_show->setSingleShot(true);
    m_show->setInterval(kShowWithinMs);
    connect(m_show, &QTimer::timeout, this, &CQueueDlg::ShowOpened);
    showRows(-1);
    return true;
}

void CQueueDlg::LoadQueue() {
    m_queue.Load(AppFilePath(QueueFileName()));
    if (m_listCtrl) showRows(-1);
    emit entriesChanged();
}

void CQueueDlg::Open() {
    BringToFront();
    m_listCtrl->setFocus();
}

// Told once a run when it fails; the queue stays whole here and goes into the file at the next
// change that can be written.
void CQueueDlg::save() {
    if (!m_queue.Save(AppFilePathForSave(QueueFileName()))) SaveFailedMessage(QueueFileName());
}

bool CQueueDlg::Enqueue(const QString &id, const QString &title, int duration) {
    if (m_queue.Append({QueueEntry{id, title.left(260), duration, QString()}}) == 0) {
        if (m_queue.Cut()) setStatus(QStringLiteral("再生リストは%1件までです。").arg(PlayQueue::kMaxEntries));
        return false;
    }
    save();
    if (!m_reading) m_statusText.clear();
    showRows(m_queue.size() - 1);
    // Seen at once, yet the focus stays in the window the entry came from.
    if (!isVisible()) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        show();
        setAttribute(Qt::WA_ShowWithoutActivating, false);
    }
    emit entriesChanged();
    return true;
}

QString CQueueDlg::StatusText() const { return m_statusText; }

void CQueueDlg::setStatus(const QString &text) {
    m_statusText = text;
    m_status->setText(text);
    m_status->setToolTip(text);  // a line the window cuts is read whole here
    m_status->setAccessibleName(text);
}

void CQueueDlg::stopReading() {
    m_stop.Stop();
    m_stop = StopFlag();
    ++m_generation;
    if (m_retry) m_retry->stop();
    m_pageAtPicture = false;
    m_reading = false;
}

void CQueueDlg::OpenList(const QString &listId, const QString &playing) {
    stopReading();
    m_queue.Start(listId);
    m_waitingFor = playing;
    m_playFirst = playing.isEmpty();
    m_nextStart = 1;
    m_failures = 0;
    m_reading = true;
    readPage();
    showRows(-1);
    setStatus(QStringLiteral("再生リストを読み込み中…"));
    emit entriesChanged();
    // Shown once the first entry's picture is up, its painting out of that Load's way; a slow
    // page does not keep it hidden longer than this.
    m_showPending = true;
    m_show->start();
    save();  // while the first page is asked for
}

void CQueueDlg::ShowOpened() {
    m_show->stop();
    goOn();
    if (!m_showPending) return;
    m_showPending = false;
    BringToFront();
}

void CQueueDlg::readPage() {
    const unsigned generation = m_generation;
    const StopFlag stop = m_stop;
    const QString listId = m_queue.ListId();
    const int start = m_nextStart;
    // With nothing playing yet, the first entry alone first: it plays while the rest is read.
    const int count = m_playFirst && start == 1 ? 1 : wire::kMaxListPage;
    Background::WhenDone(this, Background::Run([listId, start, stop, count] { return FetchListPage(listId, start, stop, count); }),
                         [this, generation](const ListPageOutcome &outcome) {
                             if (generation == m_generation) pageRead(outcome);
                         });
}

void CQueueDlg::goOn() {
    if (!m_pageAtPicture) return;
    m_pageAtPicture = false;
    readPage();
}

void CQueueDlg::pageRead(const ListPageOutcome &outcome) {
    // A page that began the first entry's Load leaves the window, and the next page, to that
    // entry's picture.
    if (!pageTaken(outcome)) ShowOpened();
}

bool CQueueDlg::pageTaken(const ListPageOutcome &outcome) {
    if (outcome.result != 0) {
        // The service said no for good (no such list, not served here): no use asking again.
        const bool lasting = outcome.result == 1 && outcome.status >= 400 && outcome.status < 500 && outcome.status != 429;
        if (!lasting && outcome.status != 501 && ++m_failures < kPageTries) {
            m_retry->start();
            return false;
        }
        m_reading = false;
        setStatus(ListFailureText(outcome) + (m_queue.size() ? QStringLiteral("（%1件まで）").arg(m_queue.size()) : QString()));
        emit rowsShown();
        return false;
    }
    m_failures = 0;
    const int before = m_queue.size();
    const bool added = m_queue.Append(outcome.entries) > 0;
    // Where this page ends in the list, whatever was left out of it.
    m_nextStart += outcome.answered;
    if (!m_waitingFor.isEmpty()) {
        const int at = m_queue.IndexOf(m_waitingFor);
        if (at >= 0) {
            m_queue.SetCurrent(at);
            m_waitingFor.clear();
            emit currentChanged();
        }
    }
    if (added) emit entriesChanged();
    const bool more = outcome.answered > 0 && m_nextStart <= outcome.total && !m_queue.Cut();
    const int first = m_playFirst ? m_queue.Next() : -1;
    bool began = false;
    if (first >= 0) {
        m_playFirst = false;
        const unsigned generation = m_generation;
        began = play(first);  // shows the rows and saves them, once the Load has begun
        if (generation != m_generation) return began;  // cleared, or another list opened, meanwhile
    }
    if (!began) {
        save();
        showRows(selectedRow() >= 0 ? selectedRow() : (m_queue.size() > 0 && before == 0 ? 0 : -1));
    }
    if (more) {
        setStatus(QStringLiteral("再生リストを読み込み中…（%1件）").arg(m_queue.size()));
        // Its answer is not read in the way of the first entry's picture either.
        if (!began) {
            readPage();
        } else {
            m_pageAtPicture = true;
            // An entry that never shows a picture does not hold up the rest of the list.
            if (!m_show->isActive()) m_show->start();
        }
    } else {
        m_reading = false;
        if (m_queue.size() == 0) setStatus(QStringLiteral("この再生リストには再生できる動画がありません。"));
        else if (m_queue.Cut())
            setStatus(QStringLiteral("%1件（最初の%1件までを読み込みました）").arg(PlayQueue::kMaxEntries));
        else setStatus(QStringLiteral("%1件").arg(m_queue.size()));
    }
    emit rowsShown();
    return began;
}

void CQueueDlg::showRows(int select) {
    m_listCtrl->clear();
    QList<QTreeWidgetItem *> rows;
    for (int i = 0; i < m_queue.size(); ++i) {
        const QueueEntry &e = m_queue.Entries()[i];
        const bool current = i == m_queue.Current();
        const QString number = (current ? QStringLiteral("▶ ") : QString()) + QString::number(i + 1);
        const QString title = e.Playable() ? (e.title.isEmpty() ? e.id : e.title)
                                           : QStringLiteral("（%1）%2").arg(ListReasonText(e.reason), e.title.isEmpty() ? e.id : e.title);
        auto *row = new QTreeWidgetItem({number, title, DurationText(e.duration)});
        row->setToolTip(TitleColumn, title);
        // Greyed, yet still to be chosen, moved and removed.
        if (!e.Playable())
            for (int c = 0; c < 3; ++c) row->setForeground(c, m_listCtrl->palette().brush(QPalette::Disabled, QPalette::Text));
        QStringList spoken{QString::number(i + 1), title};
        if (e.duration >= 0) spoken << DurationText(e.duration);
        if (current) spoken << QStringLiteral("再生中");
        row->setData(NumberColumn, Qt::AccessibleTextRole, spoken.join(QStringLiteral("、")));
        rows.append(row);
    }
    m_listCtrl->addTopLevelItems(rows);
    if (select >= 0 && select < rows.size()) m_listCtrl->setCurrentItem(rows[select]);
    if (!m_reading && m_listCtrl && m_statusText.isEmpty())
        setStatus(m_queue.size() ? QStringLiteral("%1件").arg(m_queue.size()) : QStringLiteral("再生リストは空です。"));
}

int CQueueDlg::selectedRow() const {
    QTreeWidgetItem *item = m_listCtrl->currentItem();
    return item && item->isSelected() ? m_listCtrl->indexOfTopLevelItem(item) : -1;
}

bool CQueueDlg::play(int i) {
    // While another Load waits, this one would be dropped: the entry playing stays marked.
    if (i < 0 || i >= m_queue.size() || !m_pControl || LongCommand::Running()) return false;
    const QueueEntry e = m_queue.Entries()[i];
    m_queue.SetCurrent(i);
    m_waitingFor.clear();
    // A Load with its title asks nothing and waits only for the movie's answer: the file is
    // written once the movie is on its way. Without one the Load waits for the lookup, so the
    // file goes first.
    const bool lookup = e.title.isEmpty();
    if (lookup) save();
    showRows(i);
    emit currentChanged();
    m_pControl->LoadFound(e.id, e.title);
    if (!lookup) save();
    return true;
}

bool CQueueDlg::PlayAt(int i) {
    if (i < 0 || i >= m_queue.size() || !m_queue.Entries()[i].Playable()) return false;
    return play(i);
}

void CQueueDlg::MarkFailed(int i) {
    if (i < 0 || i >= m_queue.size() || !m_queue.Entries()[i].Playable()) return;
    m_queue.MarkFailed(i);
    if (m_listCtrl) showRows(selectedRow());
    emit entriesChanged();
}

bool CQueueDlg::PlayNext() { return PlayAt(m_queue.Next()); }

bool CQueueDlg::PlayPrevious() { return PlayAt(m_queue.Previous()); }

void CQueueDlg::OnPlay() {
    const int row = selectedRow();
    if (row < 0) {
        AfxMessageBox(QStringLiteral("再生したVideoを選択してください."), this);
        return;
    }
    if (!m_queue.Entries()[row].Playable()) {
        setStatus(QStringLiteral("この動画は再生できません（%1）。").arg(ListReasonText(m_queue.Entries()[row].reason)));
        return;
    }
    play(row);
}

void CQueueDlg::OnDelete() {
    const int row = selectedRow();
    if (row < 0) return;
    m_queue.Remove(row);
    save();
    m_statusText.clear();
    showRows(qMin(row, m_queue.size() - 1));
    emit entriesChanged();
}

void CQueueDlg::OnUp() {
    const int row = selectedRow();
    if (!m_queue.MoveUp(row)) return;
    save();
    showRows(row - 1);
    emit entriesChanged();
}

void CQueueDlg::OnDown() {
    const int row = selectedRow();
    if (!m_queue.MoveDown(row)) return;
    save();
    showRows(row + 1);
    emit entriesChanged();
}

void CQueueDlg::OnClear() {
    stopReading();
    m_queue.Clear();
    m_playFirst = false;
    m_waitingFor.clear();
    save();
    m_statusText.clear();
    showRows(-1);
    emit entriesChanged();
}

void CQueueDlg::OnOK() {
    if (focusWidget() == m_listCtrl) OnPlay();
}

bool CQueueDlg::DestroyWindow() {
    stopReading();
    return ModelessWindow::DestroyWindow();
}
