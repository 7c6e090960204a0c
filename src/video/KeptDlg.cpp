/*
 * Shows the service's kept videos in a list and lets the user play or delete the selected one.
 * Listings arrive two ways, from the window's own background read (Refresh, then shown) and from
 * the panel's poll, and both end in showListing, which replaces m_rows and rebuilds the list from
 * it. The list's rows stand in the order of m_rows, so a selected row's index serves for both.
 * Showing the window starts a read, hiding it ends the following of the poll, and m_stop ends the
 * background work when the window is destroyed.
 */
#include "video/KeptDlg.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>

#include "platform/MessageBox.h"
#include "res/Endpoints.h"
#include "res/ProgramTexts.h"
#include "res/Resource.h"
#include "res/Templates.h"
#include "video/ControlDlg.h"
#include "video/VideoKeeping.h"

namespace {
// The order of the header labels and of the strings given to each list item; a column moved here
// must move there too.
enum Column { TitleColumn, SizeColumn, DateColumn, QualityColumn };
}

CKeptDlg::CKeptDlg() : ModelessWindow(KeptTemplate()) {}

bool CKeptDlg::OnInitDialog() {
    ModelessWindow::OnInitDialog();
    setAccessibleName(windowTitle());
    m_listCtrl = Item<QTreeWidget>(IDC_KEPTLIST);
    m_space = Item<QLabel>(IDC_KEPTSPACE);
    m_listCtrl->setAccessibleName(QStringLiteral("保存したビデオの一覧"));
    m_listCtrl->setColumnCount(4);
    m_listCtrl->setHeaderLabels({QStringLiteral("タイトル"), QStringLiteral("サイズ"), QStringLiteral("保存日"), QStringLiteral("画質")});
    m_listCtrl->header()->setSectionsMovable(false);
    m_listCtrl->header()->setStretchLastSection(false);
    m_listCtrl->header()->setSectionResizeMode(TitleColumn, QHeaderView::Stretch);
    m_listCtrl->setColumnWidth(SizeColumn, 60);
    m_listCtrl->setColumnWidth(DateColumn, 100);
    m_listCtrl->setColumnWidth(QualityColumn, 44);
    m_listCtrl->setAllColumnsShowFocus(true);
    m_listCtrl->setRootIsDecorated(false);
    WatchList(m_listCtrl, {.play = [this] { OnPlay(); }, .remove = [this] { OnDelete(); }});

    connect(Item<QPushButton>(IDC_KEPTPLAY), &QPushButton::clicked, this, &CKeptDlg::OnPlay);
    connect(Item<QPushButton>(IDC_KEPTDELETE), &QPushButton::clicked, this, &CKeptDlg::OnDelete);
    connect(Item<QPushButton>(IDCANCEL), &QPushButton::clicked, this, &CKeptDlg::OnClose);

    // The panel's poll reads the listing while a keep goes on: shown here while the window is.
    if (VideoKeeping *k = keeping())
        connect(k, &VideoKeeping::listingRead, this, [this](const KeptListing &listing) {
            // A listing from the poll is skipped while the window's own read runs, since that
            // read's result will be shown anyway.
            if (isVisible() && !m_reading) showListing(listing);
        });
    setSpace(QString());
    return true;
}

void CKeptDlg::Open() {
    BringToFront();
    m_listCtrl->setFocus();
}

void CKeptDlg::showEvent(QShowEvent *e) {
    ModelessWindow::showEvent(e);
    // A spontaneous show comes from the window system, such as a restore from minimized, and does
    // not read the listing again.
    if (!e->spontaneous()) Refresh();
}

void CKeptDlg::hideEvent(QHideEvent *e) {
    ModelessWindow::hideEvent(e);
    follow(false);
}

VideoKeeping *CKeptDlg::keeping() const { return m_pControl ? m_pControl->Keeping() : nullptr; }

// Does nothing without a panel or before the panel has its VideoKeeping.
void CKeptDlg::follow(bool on) {
    if (VideoKeeping *k = keeping()) k->FollowListing(on);
}

// At most one read runs at a time. Calls made meanwhile fold into a single repeat: three calls
// during a read set m_again once, and shown starts one more read, so a change made after the first
// read began is still picked up.
void CKeptDlg::Refresh() {
    if (m_reading) {
        m_again = true;
        return;
    }
    m_reading = true;
    const StopFlag stop = m_stop;
    Background::WhenDone(this, Background::Run([stop] { return FetchKeptVideos(FeedOrigin(), stop); }),
                         [this](const KeptListing &listing) { shown(listing); });
}

void CKeptDlg::shown(const KeptListing &listing) {
    // Cleared before the Refresh below, which would otherwise only set m_again and never start the
    // read.
    m_reading = false;
    showListing(listing);
    if (m_again) {
        m_again = false;
        Refresh();
    }
}

void CKeptDlg::showListing(const KeptListing &listing) {
    // The selection is remembered by ID before m_rows is replaced, as the same video may stand at
    // another index in the new listing.
    const int row = selectedRow();
    const QString selected = row >= 0 ? m_rows[row].id : QString();
    if (listing.result == 0) {
        m_rows = listing.rows;
        setSpace(KeptSpaceText(listing.total, listing.free));
    } else {
        // A failed read keeps the rows already shown; only the line below the list tells of the
        // failure.
        setSpace(KeptFailureText(listing));
    }
    showRows(selected);
    bool underWay = false;
    for (const KeptRow &r : m_rows) underWay = underWay || r.UnderWay();
    // Decided anew with each listing, so the following ends by itself once no row is waiting or
    // keeping.
    follow(underWay && isVisible());
    emit rowsShown();
}

// Rebuilds the list from m_rows and selects the row whose ID is select, or the first row when that
// ID is gone or empty.
void CKeptDlg::showRows(const QString &select) {
    m_listCtrl->clear();
    QList<QTreeWidgetItem *> items;
    QTreeWidgetItem *current = nullptr;
    for (const KeptRow &r : m_rows) {
        const QString title = r.title.isEmpty() ? r.id : r.title;
        auto *item = new QTreeWidgetItem({title, SizeText(r.bytes), KeptStateText(r), KeptQualityText(r.height)});
        item->setToolTip(TitleColumn, title);
        if (!r.Plays())
            for (int c = 0; c < 4; ++c) item->setForeground(c, m_listCtrl->palette().brush(QPalette::Disabled, QPalette::Text));
        // The row is read out as one sentence from its first column; the quality is added only
        // when the height is known.
        QStringList spoken{title, SizeText(r.bytes), KeptStateText(r)};
        if (r.height > 0) spoken << QStringLiteral("画質 %1").arg(KeptQualityText(r.height));
        item->setData(TitleColumn, Qt::AccessibleTextRole, spoken.join(QStringLiteral("、")));
        if (r.id == select) current = item;
        items.append(item);
    }
    m_listCtrl->addTopLevelItems(items);
    if (!current && !items.isEmpty()) current = items.first();
    if (current) m_listCtrl->setCurrentItem(current);
}

// The current item can be deselected and still be current, so both are checked; -1 means nothing
// to act on.
int CKeptDlg::selectedRow() const {
    QTreeWidgetItem *item = m_listCtrl->currentItem();
    return item && item->isSelected() ? m_listCtrl->indexOfTopLevelItem(item) : -1;
}

QString CKeptDlg::SpaceText() const { return m_space->text(); }

void CKeptDlg::setSpace(const QString &text) {
    m_space->setText(text);
    m_space->setAccessibleName(text.isEmpty() ? QStringLiteral("保存したビデオの容量") : text);
}

void CKeptDlg::OnPlay() {
    const int row = selectedRow();
    if (row < 0) {
        AfxMessageBox(QStringLiteral("再生したVideoを選択してください."), this);
        return;
    }
    // A copy, so that the values passed to LoadFound stay valid even if a new listing replaces
    // m_rows.
    const KeptRow r = m_rows[row];
    // Tested before Plays(), which is false for a damaged video too and would give the message for
    // an unfinished keep.
    if (r.state == QLatin1String("damaged"))
        return setSpace(QStringLiteral("この動画は壊れています。削除してからもう一度保存してください。"));
    if (!r.Plays()) return setSpace(QStringLiteral("この動画はまだ保存が終わっていません。"));
    if (m_pControl) m_pControl->LoadFound(r.id, r.title);
}

void CKeptDlg::OnDelete() {
    const int row = selectedRow();
    if (row < 0) {
        AfxMessageBox(QStringLiteral("削除したいデータを選択してください."), this);
        return;
    }
    // A copy, as m_rows may be replaced by a new listing while the question is open.
    const KeptRow r = m_rows[row];
    const QString question = QStringLiteral("「%1」を削除しますか？\n保存したファイルは消え、その分の空きが戻ります。")
                                 .arg(r.title.isEmpty() ? r.id : r.title);
    if (!MessageBoxYesNo(ProgramName(), question, QStringLiteral("はい(&Y)"), QStringLiteral("いいえ(&N)"), this)) return;
    const StopFlag stop = m_stop;
    const QString id = r.id;
    Background::WhenDone(this, Background::Run([id, stop] { return DeleteKeptVideo(id, stop); }), [this, id](long status) {
        if (status != 200) {
            setSpace(QStringLiteral("削除できませんでした。"));
            return;
        }
        // Searched by ID, since the rows may have changed while the deletion ran; if a newer
        // listing has already dropped the video, nothing is removed here.
        for (int i = 0; i < m_rows.size(); ++i)
            if (m_rows[i].id == id) {
                m_rows.removeAt(i);
                // Selects the row that moved into the gap, or the last one: deleting index 2 of 3
                // leaves two rows, so index 1 is selected.
                showRows(i < m_rows.size() ? m_rows[i].id : m_rows.isEmpty() ? QString() : m_rows.last().id);
                break;
            }
        Refresh();  // the space it freed
    });
}

// Enter with the focus elsewhere does nothing here, and the window stays open.
void CKeptDlg::OnOK() {
    if (focusWidget() == m_listCtrl) OnPlay();
}

bool CKeptDlg::DestroyWindow() {
    // Stopped first, so that running reads and deletions are told to end before the window goes.
    m_stop.Stop();
    follow(false);
    return ModelessWindow::DestroyWindow();
}
