/*
 * Drives the history window with mouse, keys and direct calls against a real History.ini in a
 * temporary folder and a fake owner. Before each test init points the application's current folder
 * at a new directory; a helper then writes the file, builds the window over it and hands it back.
 * Checks compare the rows, the selection mark, the owner's records and the file read afresh. The
 * file has to be complete before the window is created, because the list is filled from it by
 * then. cleanup destroys the window while its folder still exists.
 */
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QMap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <memory>

#include "history/HistoryDlg.h"
#include "platform/AppContext.h"
#include "platform/LongCommand.h"
#include "platform/Profile.h"
#include "res/Resource.h"
#include "support/MessageBoxCatcher.h"
#include "support/XWindows.h"

namespace {
// Both texts are compared whole with what the message box showed, so a change of wording in the
// window has to be repeated here.
const QString kSelectToDelete = QStringLiteral("削除したいデータを選択してください.");
const QString kSelectToPlay = QStringLiteral("再生したVideoを選択してください.");

// The window's owner: records what it was asked to play, answers titles from a table.
class Host : public HistoryHost {
public:
    QList<HistoryItem> played;
    QStringList lookedUp;
    QMap<QString, QString> titles;  // a missing ID fails its lookup with code 1

    void PlayFromHistory(HistoryItem item) override { played.append(item); }
    // The ID is recorded before the table is asked, so failed lookups count too. On failure *title
    // stays untouched. An ID present with an empty title is a different case: it succeeds with 0
    // and delivers nothing.
    int LookupTitle(const QString &videoId, QString *title) override {
        lookedUp.append(videoId);
        if (!titles.contains(videoId)) return 1;
        *title = titles.value(videoId);
        return 0;
    }
};

// Each row becomes "ID|title" from the text on screen, so titles appear here decoded, unlike in
// savedEntries().
QStringList rows(const QTreeWidget *list) {
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(0) + u'|' + list->topLevelItem(i)->text(1);
    return out;
}

// Reads the tree's own selection, so a test can tell whether the highlighted row and
// GetSelectionMark() agree.
QStringList selectedIds(const QTreeWidget *list) {
    QStringList out;
    for (const QTreeWidgetItem *i : list->selectedItems()) out << i->text(0);
    return out;
}
}  // namespace

class TestHistoryDlg : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared before m_dlg and therefore destroyed after it: the window keeps a raw pointer to
    // this object in m_pControl.
    Host m_host;
    std::unique_ptr<CHistoryDlg> m_dlg;

    QString historyFile() const { return m_dir->filePath(QStringLiteral("History.ini")); }

    // A history file of n entries "v0".."v(n-1)", titles "t0".., then the window over it.
    CHistoryDlg &open(int n, bool show = true) {
        // The returned reference is good only until m_dlg is reset or replaced by another open.
        ProfileFile file(historyFile());
        file.SetInt(u"SYSTEM", u"COUNT", n);
        for (int i = 0; i < n; ++i) {
            file.SetString(QStringLiteral("ITEM%1").arg(i), u"VIDEOID", QStringLiteral("v%1").arg(i));
            file.SetString(QStringLiteral("ITEM%1").arg(i), u"TITLE", QStringLiteral("t%1").arg(i));
        }
        file.Save();
        m_dlg = std::make_unique<CHistoryDlg>();
        m_dlg->m_pControl = &m_host;
        m_dlg->Create();
        // Without show the window exists and its list is filled, but it is not on screen. Tests
        // that click on rows need it shown.
        if (show) {
            m_dlg->show();
            if (!QTest::qWaitForWindowExposed(m_dlg.get())) qWarning("window not exposed");
        }
        return *m_dlg;
    }

    // The window over a file of the given (ID, title) entries.
    CHistoryDlg &openWith(const QList<HistoryItem> &items) {
        ProfileFile file(historyFile());
        file.SetInt(u"SYSTEM", u"COUNT", items.size());
        for (int i = 0; i < items.size(); ++i) {
            file.SetString(QStringLiteral("ITEM%1").arg(i), u"VIDEOID", items[i].VideoID);
            file.SetString(QStringLiteral("ITEM%1").arg(i), u"TITLE", items[i].Title);
        }
        file.Save();
        m_dlg = std::make_unique<CHistoryDlg>();
        m_dlg->m_pControl = &m_host;
        m_dlg->Create();
        m_dlg->show();
        if (!QTest::qWaitForWindowExposed(m_dlg.get())) qWarning("window not exposed");
        return *m_dlg;
    }
    // What the history file holds now, as "ID|title" per entry.
    QStringList savedEntries() const {
        // A new ProfileFile for each call reads what is on disk at that moment, not what the
        // window holds in memory. A missing COUNT gives an empty list.
        const ProfileFile saved(historyFile());
        QStringList out;
        for (int i = 0, n = saved.GetInt(u"SYSTEM", u"COUNT", 0); i < n; ++i)
            out << saved.GetString(QStringLiteral("ITEM%1").arg(i), u"VIDEOID") + u'|' +
                       saved.GetString(QStringLiteral("ITEM%1").arg(i), u"TITLE");
        return out;
    }

    // An item view takes its mouse events on the viewport, and visualItemRect() uses the
    // viewport's coordinates, so clicks must be sent here and not to the tree itself.
    QWidget *viewport() const { return m_dlg->m_listCtrl->viewport(); }
    QPoint rowPoint(int row) const {
        // Scroll first: the rectangle depends on the scroll position, and for a row out of view
        // its centre would lie outside the viewport.
        m_dlg->m_listCtrl->scrollToItem(m_dlg->m_listCtrl->topLevelItem(row));
        return m_dlg->m_listCtrl->visualItemRect(m_dlg->m_listCtrl->topLevelItem(row)).center();
    }
    void clickRow(int row) { QTest::mouseClick(viewport(), Qt::LeftButton, {}, rowPoint(row)); }
    // A real double-click: the first press and release, then the double-click itself.
    void doubleClick(QPoint pos) {
        QTest::mouseClick(viewport(), Qt::LeftButton, {}, pos);
        QTest::mouseDClick(viewport(), Qt::LeftButton, {}, pos);
    }
    QPushButton *button(int id) const { return m_dlg->Item<QPushButton>(id); }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        // The context is shared by the whole program. Each test sets it to its own new folder, so
        // no history file carries over from the test before.
        GetAppContext().CurrentDir = m_dir->path();
        m_host = Host();
    }
    void cleanup() {
        // DestroyWindow() writes the file, so it runs before the next init replaces the folder. A
        // test may have reset the pointer already, hence the check.
        if (m_dlg) m_dlg->DestroyWindow();
        m_dlg.reset();
    }

    void opensWithTheFileInTheList() {
        CHistoryDlg &dlg = open(3, false);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.windowTitle(), QStringLiteral("再生履歴"));
        QTreeWidget *list = dlg.m_listCtrl;
        QCOMPARE(list, dlg.Item<QTreeWidget>(IDC_HISTORYLIST));
        QCOMPARE(list->headerItem()->text(0), QStringLiteral("VideoID"));
        QCOMPARE(list->headerItem()->text(1), QStringLiteral("Video Title"));
        QCOMPARE(list->columnWidth(0), 100);
        QCOMPARE(list->columnWidth(1), 400);
        QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(rows(list), (QStringList{"v0|t0", "v1|t1", "v2|t2"}));
        QCOMPARE(dlg.GetSelectionMark(), -1);
        // isVisibleTo() asks whether the button would show if its parent did. isVisible() would be
        // false for all three here, because the window itself is hidden.
        QVERIFY(!button(IDC_GETTITLES)->isVisibleTo(&dlg));
        QVERIFY(button(IDC_PLAY)->isVisibleTo(&dlg) && button(IDC_DELETE)->isVisibleTo(&dlg));
    }

    void selectionFollowsItsVideo() {
        CHistoryDlg &dlg = open(3);
        clickRow(1);
        QCOMPARE(dlg.GetSelectionMark(), 1);
        dlg.AddHistoryItem({QStringLiteral("new"), QStringLiteral("N")});
        QCOMPARE(rows(dlg.m_listCtrl).first(), QStringLiteral("new|N"));
        // The new entry goes in at the top and pushes v1 from row 1 to row 2. The mark must move
        // with the video, or Play and Delete would act on v0.
        QCOMPARE(dlg.GetSelectionMark(), 2);
        QCOMPARE(selectedIds(dlg.m_listCtrl), QStringList{QStringLiteral("v1")});

        // A duplicate changes nothing, also while the window is hidden.
        dlg.hide();
        // v0 is in the list already, so it neither moves to the top nor takes the new title
        // "other".
        dlg.AddHistoryItem({QStringLiteral("v0"), QStringLiteral("other")});
        QCOMPARE(dlg.m_listCtrl->topLevelItemCount(), 4);
        QCOMPARE(dlg.m_listCtrl->topLevelItem(1)->text(1), QStringLiteral("t0"));
        dlg.AddHistoryItem({QStringLiteral("hidden"), QString()});
        dlg.show();
        QCOMPARE(rows(dlg.m_listCtrl).first(), QStringLiteral("hidden|"));
        // The entry added while hidden counts as well: the rows are now hidden, new, v0, v1, so v1
        // is at 3.
        QCOMPARE(dlg.GetSelectionMark(), 3);
    }

    void selectedRowStaysInView() {
        // Sixty rows are meant to overflow the viewport, so that scrolling to the top puts row 58
        // out of sight before the add.
        CHistoryDlg &dlg = open(60);
        clickRow(58);
        QCOMPARE(dlg.GetSelectionMark(), 58);
        dlg.m_listCtrl->scrollToTop();
        dlg.AddHistoryItem({QStringLiteral("new"), QString()});
        // A loaded list longer than 50 is not cut down, but each add drops the last entry: v59
        // goes, the count stays 60, and v58 moves from 58 to 59.
        QCOMPARE(dlg.m_listCtrl->topLevelItemCount(), 60);
        QCOMPARE(dlg.GetSelectionMark(), 59);
        QTreeWidgetItem *item = dlg.m_listCtrl->topLevelItem(59);
        QVERIFY(item->isSelected());
        const QRect r = dlg.m_listCtrl->visualItemRect(item);
        QVERIFY2(r.top() >= 0 && r.bottom() < viewport()->height(), "the selected row is scrolled fully into view");

        // The selected video falls off the end: nothing is selected.
        dlg.m_items.RemoveAt(0);
        QVERIFY(dlg.m_items.size() == 59);
        for (int i = 0; i < 5; ++i) dlg.AddHistoryItem({QStringLiteral("more%1").arg(i), QString()});
        QCOMPARE(dlg.GetSelectionMark(), -1);
        QVERIFY(dlg.m_listCtrl->selectedItems().isEmpty());
    }

    void deleteNeedsAMark() {
        CHistoryDlg &dlg = open(5);
        MessageBoxCatcher boxes;
        QTest::mouseClick(button(IDC_DELETE), Qt::LeftButton);
        // take() hands over the texts caught so far and forgets them, so a later empty result
        // means that no further box came up.
        QCOMPARE(boxes.take(), QStringList{kSelectToDelete});
        QCOMPARE(dlg.m_listCtrl->topLevelItemCount(), 5);

        clickRow(2);
        QTest::mouseClick(button(IDC_DELETE), Qt::LeftButton);
        QCOMPARE(boxes.take(), QStringList());
        QCOMPARE(rows(dlg.m_listCtrl), (QStringList{"v0|t0", "v1|t1", "v3|t3", "v4|t4"}));
        // v3 has moved up into row 2, but the mark must not pass to it: a second press of Delete
        // would then remove a video nobody chose.
        QCOMPARE(dlg.GetSelectionMark(), -1);
        QVERIFY(dlg.m_listCtrl->selectedItems().isEmpty());

        // The mark went with the deleted row: the next Delete asks again.
        QTest::mouseClick(button(IDC_DELETE), Qt::LeftButton);
        QCOMPARE(boxes.take(), QStringList{kSelectToDelete});
        QCOMPARE(dlg.m_items.size(), 4);
    }

    void deletingTheOnlyEntry() {
        CHistoryDlg &dlg = open(1);
        // Row 0 is first and last at once, so after the delete there is no neighbour left that
        // could take the selection.
        clickRow(0);
        QTest::mouseClick(button(IDC_DELETE), Qt::LeftButton);
        QCOMPARE(dlg.m_listCtrl->topLevelItemCount(), 0);
        QCOMPARE(dlg.GetSelectionMark(), -1);
    }

    void playNeedsAMark() {
        CHistoryDlg &dlg = open(3);
        MessageBoxCatcher boxes;
        QTest::mouseClick(button(IDC_PLAY), Qt::LeftButton);
        QCOMPARE(boxes.take(), QStringList{kSelectToPlay});
        // A double-click on empty space is the play button too.
        const QPoint empty(20, viewport()->height() - 5);
        QVERIFY(!dlg.m_listCtrl->itemAt(empty));
        doubleClick(empty);
        QCOMPARE(boxes.take(), QStringList{kSelectToPlay});
        QVERIFY(m_host.played.isEmpty());
    }

    void playAndDoubleClick() {
        CHistoryDlg &dlg = open(3);
        clickRow(1);
        QTest::mouseClick(button(IDC_PLAY), Qt::LeftButton);
        QCOMPARE(m_host.played, (QList<HistoryItem>{{QStringLiteral("v1"), QStringLiteral("t1")}}));
        // A double-click on empty space keeps the mark on v1 and plays v1 again. The one on row 2
        // first selects that row with its single click, then plays it. Together with the button
        // that makes v1, v1, v2: one play for each double-click, not two.
        doubleClick(QPoint(20, viewport()->height() - 5));
        doubleClick(rowPoint(2));
        QCOMPARE(m_host.played.size(), 3);
        QCOMPARE(m_host.played[1].VideoID, QStringLiteral("v1"));
        QCOMPARE(m_host.played[2].VideoID, QStringLiteral("v2"));
        // Playing changes neither the list nor the window.
        QVERIFY(dlg.isVisible());
        QCOMPARE(rows(dlg.m_listCtrl), (QStringList{"v0|t0", "v1|t1", "v2|t2"}));
        QCOMPARE(dlg.GetSelectionMark(), 2);
    }

    void playWithoutOwnerDoesNothing() {
        CHistoryDlg &dlg = open(2);
        dlg.m_pControl = nullptr;
        MessageBoxCatcher boxes;
        // No row is marked either, yet no box may appear: the missing owner is noticed before the
        // missing mark. The short wait gives a delayed box time to show up.
        QTest::mouseClick(button(IDC_PLAY), Qt::LeftButton);
        QTest::qWait(60);
        QCOMPARE(boxes.take(), QStringList());
    }

    void closingHidesAndKeepsEverything() {
        CHistoryDlg &dlg = open(10);
        dlg.move(dlg.pos() + QPoint(37, 21));
        // A window manager may apply the move late or adjust it, so the position to compare with
        // is read after a pause, not computed from the offset.
        QTest::qWait(50);
        const QPoint where = dlg.pos();
        clickRow(4);
        // Run after each way of closing: the window must be hidden but still created, and showing
        // it again must bring back the same rows, mark, selection and position.
        auto reopen = [&] {
            QVERIFY(!dlg.isVisible());
            QVERIFY(dlg.IsCreated());
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            QCOMPARE(dlg.m_listCtrl->topLevelItemCount(), 10);
            QCOMPARE(dlg.GetSelectionMark(), 4);
            QCOMPARE(selectedIds(dlg.m_listCtrl), QStringList{QStringLiteral("v4")});
            QCOMPARE(dlg.pos(), where);
        };
        QTest::keyClick(dlg.m_listCtrl, Qt::Key_Escape);
        reopen();
        // close() returns false because the window refuses the close event, although it hides
        // itself while handling it.
        QVERIFY(!dlg.close());
        reopen();
        QVERIFY(requestWindowClose(&dlg));  // the close box, as a window manager reports it
        // The request travels through the window system and arrives later, so the result is polled
        // for up to 10 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!dlg.isVisible(), 10000);
        reopen();
        dlg.m_listCtrl->setFocus();
        // With the focus on the list, Enter closes the window just as Escape does, and does not
        // play the marked row.
        QTest::keyClick(dlg.m_listCtrl, Qt::Key_Return);
        reopen();
        // Enter on a button presses that button and keeps the window.
        button(IDC_PLAY)->setFocus();
        QTest::keyClick(button(IDC_PLAY), Qt::Key_Return);
        QVERIFY(dlg.isVisible());
        // Exactly one play: the button's. The earlier Enter on the list would have made it two.
        QCOMPARE(m_host.played.size(), 1);
    }

    void getTitlesFillsOnlyEmptyOnes() {
        ProfileFile file(historyFile());
        file.SetInt(u"SYSTEM", u"COUNT", 4);
        const QStringList ids{"a", "b", "c", "d"};
        const QStringList titles{"", "B", "", ""};
        for (int i = 0; i < 4; ++i) {
            file.SetString(QStringLiteral("ITEM%1").arg(i), u"VIDEOID", ids[i]);
            file.SetString(QStringLiteral("ITEM%1").arg(i), u"TITLE", titles[i]);
        }
        QVERIFY(file.Save());
        // Four cases: "a" is empty and gets a title; "b" has one already, so its "x" must never
        // arrive; "c" is not in the table and fails; "d" succeeds with an empty title.
        m_host.titles = {{QStringLiteral("a"), QStringLiteral("タイトルA")}, {QStringLiteral("b"), QStringLiteral("x")},
                         {QStringLiteral("d"), QString()}};
        m_dlg = std::make_unique<CHistoryDlg>();
        m_dlg->m_pControl = &m_host;
        m_dlg->Create();
        m_dlg->OnGetTitles();  // the button is hidden; its command works all the same
        // Lookups run from top to bottom, and the failure of "c" does not keep "d" from being
        // asked.
        QCOMPARE(m_host.lookedUp, (QStringList{"a", "c", "d"}));
        QCOMPARE(rows(m_dlg->m_listCtrl), (QStringList{"a|タイトルA", "b|B", "c|", "d|"}));

        m_host.lookedUp.clear();
        m_host.titles.clear();
        button(IDC_GETTITLES)->click();
        // "c" and "d" still have no title, so they are asked again. "a" is not, since its first
        // lookup filled it.
        QCOMPARE(m_host.lookedUp, (QStringList{"c", "d"}));
    }

    void savedAsTheListChanges_data() {
        // "saved" is the raw title in the file and "shown" the decoded one in the row. They differ
        // only where a title contains references, such as "N &amp; M" against "N & M".
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("saved");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("add") << "add" << QStringList{"new|N &amp; M", "v0|t0", "v1|", "v2|t2"}
                             << QStringList{"new|N & M", "v0|t0", "v1|", "v2|t2"};
        QTest::newRow("delete") << "delete" << QStringList{"v1|", "v2|t2"} << QStringList{"v1|", "v2|t2"};
        QTest::newRow("title refetch") << "titles" << QStringList{"v0|t0", "v1|&lt;B&gt; &#x30C6;", "v2|t2"}
                                       << QStringList{"v0|t0", "v1|<B> テ", "v2|t2"};
    }
    void savedAsTheListChanges() {
        QFETCH(QString, change);
        QFETCH(QStringList, saved);
        QFETCH(QStringList, shown);
        // Only v1 lacks a title, so a refetch can change no other row.
        CHistoryDlg &dlg = openWith({{"v0", "t0"}, {"v1", ""}, {"v2", "t2"}});
        m_host.titles = {{QStringLiteral("v1"), QStringLiteral("&lt;B&gt; &#x30C6;")}};
        if (change == "add") {
            dlg.AddHistoryItem({QStringLiteral("new"), QStringLiteral("N &amp; M")});
        } else if (change == "delete") {
            clickRow(0);
            QTest::mouseClick(button(IDC_DELETE), Qt::LeftButton);
        } else {
            dlg.OnGetTitles();
        }
        // In the file at once, each title as the feed wrote it; the rows show it decoded.
        QCOMPARE(savedEntries(), saved);
        QCOMPARE(rows(dlg.m_listCtrl), shown);
    }

    void commandsDuringALookupStartNothing_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("play") << "play";
        QTest::newRow("double-click") << "double-click";
        QTest::newRow("delete") << "delete";
        QTest::newRow("title refetch") << "titles";
    }
    void commandsDuringALookupStartNothing() {
        QFETCH(QString, command);
        CHistoryDlg &dlg = openWith({{"v0", "t0"}, {"v1", ""}, {"v2", "t2"}});
        m_host.titles = {{QStringLiteral("v1"), QStringLiteral("B")}};
        // The mark is set before the lookup starts, so play and delete have a target and cannot
        // end early for want of one. v1 also has no title, which gives the refetch something to
        // do.
        clickRow(1);
        auto run = [&] {
            if (command == "play") QTest::mouseClick(button(IDC_PLAY), Qt::LeftButton);
            else if (command == "double-click") doubleClick(rowPoint(1));
            else if (command == "delete") QTest::mouseClick(button(IDC_DELETE), Qt::LeftButton);
            else button(IDC_GETTITLES)->click();
        };
        const QStringList before = rows(dlg.m_listCtrl);
        MessageBoxCatcher boxes;
        {
            // The command counts as running for as long as this object lives, so the inner block
            // marks its length.
            LongCommand lookup;  // as a Load's lookup holds it
            run();
            // Events are processed while the object is still alive, so a command that was merely
            // posted would run here and show in the checks below.
            QTest::qWait(60);
        }
        QVERIFY(m_host.played.isEmpty());
        QVERIFY(m_host.lookedUp.isEmpty());
        QCOMPARE(rows(dlg.m_listCtrl), before);
        QCOMPARE(boxes.take(), QStringList());
        // Dropped, not queued; once the lookup is over the same command works.
        QTest::qWait(60);
        QVERIFY(m_host.played.isEmpty() && m_host.lookedUp.isEmpty());
        // Play and delete need a mark. The row is clicked again only if none is left.
        if (dlg.GetSelectionMark() < 0) clickRow(1);
        run();
        // One check serves all four commands: playing fills played, a refetch fills lookedUp and a
        // delete changes the rows.
        QVERIFY(!m_host.played.isEmpty() || !m_host.lookedUp.isEmpty() || rows(dlg.m_listCtrl) != before);
    }

    // Where an entry stopped follows its title in the row and goes to the file at once.
    void positionShownAndSaved() {
        CHistoryDlg &dlg = open(3, false);
        // 754 seconds are 12 minutes and 34 seconds, shown as "12:34" after the title. A position
        // of 0 is saved but not shown, and an ID not in the list is ignored.
        dlg.SetPosition(QStringLiteral("v1"), 754);
        dlg.SetPosition(QStringLiteral("v2"), 0);
        dlg.SetPosition(QStringLiteral("unknown"), 99);
        QCOMPARE(rows(dlg.m_listCtrl), (QStringList{"v0|t0", "v1|t1  12:34", "v2|t2"}));
        QCOMPARE(dlg.PositionOf(QStringLiteral("v1")), 754);
        // -1 stands for no position known, which keeps it apart from 0, a real position at the
        // start.
        QCOMPARE(dlg.PositionOf(QStringLiteral("unknown")), -1);
        const ProfileFile saved(historyFile());
        QCOMPARE(saved.GetString(u"ITEM1", u"POSITION"), QStringLiteral("754"));
        // The video's ID is stored along with its position, next to the VIDEOID of the same
        // section.
        QCOMPARE(saved.GetString(u"ITEM1", u"POSITIONID"), QStringLiteral("v1"));
        QCOMPARE(saved.GetString(u"ITEM2", u"POSITION"), QStringLiteral("0"));
    }

    void destroyWindowSaves() {
        CHistoryDlg &dlg = open(10);
        for (int i = 0; i < 6; ++i) {
            // Each delete clears the mark, so the first row has to be clicked anew every time. Six
            // rounds leave v6 to v9.
            clickRow(0);
            QTest::mouseClick(button(IDC_DELETE), Qt::LeftButton);
        }
        dlg.AddHistoryItem({QStringLiteral("new"), QStringLiteral("新しい")});
        QVERIFY(dlg.DestroyWindow());
        const ProfileFile saved(historyFile());
        // Four remaining entries and the new one make 5. The new one is ITEM0 and v6 follows as
        // ITEM1.
        QCOMPARE(saved.GetInt(u"SYSTEM", u"COUNT", -1), 5);
        QCOMPARE(saved.GetString(u"ITEM0", u"TITLE"), QStringLiteral("新しい"));
        QCOMPARE(saved.GetString(u"ITEM1", u"VIDEOID"), QStringLiteral("v6"));
        QCOMPARE(saved.GetString(u"ITEM9", u"VIDEOID"), QStringLiteral("v9"));  // left over, unread
        // The window goes before its file is removed, so nothing can write it again. cleanup()
        // then finds a null pointer and skips it.
        m_dlg.reset();

        // A window that was never created never writes over the file.
        QFile::remove(historyFile());
        CHistoryDlg never;
        // The list is not empty, so a save would have something to write and the missing file
        // really shows that none took place.
        never.m_items.Add({QStringLiteral("x"), QString()});
        QVERIFY(!never.DestroyWindow());
        QVERIFY(!QFile::exists(historyFile()));
    }
};

QTEST_MAIN(TestHistoryDlg)
#include "test_historydlg.moc"
