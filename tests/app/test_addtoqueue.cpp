// キューに追加 as the main window owns it: a search result and a history entry go to the end
// of the queue by their key (and are on the lists' right-click menus), with the title and the
// length they came with and no lookup; a Queue.ini that cannot be written is told once and
// loses nothing. The search runs through a bridge whose stand-in resolver answers as yt-dlp's
// flat search does, so results have lengths.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "app/ZembrinDlg.h"
#include "platform/AppContext.h"
#include "platform/Profile.h"
#include "res/Resource.h"
#include "support/MainFixture.h"
#include "support/MessageBoxCatcher.h"
#include "support/PanelFixture.h"
#include "support/StandInBridge.h"
#include "support/TestFiles.h"
#include "video/VideoSearch.h"

namespace {
const QString kMenuText = QStringLiteral("キューに追加(&Q)");

struct Main : MainWindow {
    // history: a History.ini the program finds at its start.
    explicit Main(const QByteArray &history = QByteArray()) : MainWindow(QString(), history) {}
    CQueueDlg &queue() { return dlg.m_queueDlg; }
    CSearchDlg &search() { return dlg.m_searchDlg; }
    CHistoryDlg &history() { return PanelParts::history(dlg.m_controlDlg); }
    QString queueFile() const { return file(QStringLiteral("Queue.ini")); }
    // Row row of list chosen, the list with the focus in its active window, then Insert.
    static bool insertOn(QTreeWidget *list, int row) {
        list->window()->activateWindow();
        if (!QTest::qWaitForWindowActive(list->window())) return false;
        list->setFocus();
        list->setCurrentItem(list->topLevelItem(row));
        if (!QTest::qWaitFor([list] { return QApplication::focusWidget() == list; })) return false;
        QTest::keyClick(list, Qt::Key_Insert);
        return true;
    }
    QStringList queued(int column) {
        QStringList t;
        for (int i = 0; i < queue().m_listCtrl->topLevelItemCount(); ++i) t << queue().m_listCtrl->topLevelItem(i)->text(column);
        return t;
    }
};

bool offered(QTreeWidget *list) {
    if (list->contextMenuPolicy() != Qt::ActionsContextMenu) return false;
    for (QAction *a : list->actions())
        if (a->text() == kMenuText && a->shortcut() == QKeySequence(Qt::Key_Insert)) return true;
    return false;
}
}  // namespace

class TestAddToQueue : public QObject {
    Q_OBJECT

    QTemporaryDir m_media, m_tools;
    StandInBridge m_stand;

private slots:
    void initTestCase() {
        m_stand.start(m_media.path(), m_tools.path(), StandInBridge::Searches, QStringLiteral("再生テスト"));
    }

    void aSearchResultByItsKey() {
        Main m;
        MessageBoxCatcher boxes;
        QVERIFY(m.find(QStringLiteral("cats")));
        QCOMPARE(m.search().m_listCtrl->topLevelItemCount(), 20);
        QVERIFY(offered(m.search().m_listCtrl));
        const int feeds = m_stand.bridge->settledCount(QStringLiteral("GET /feeds/"));
        QVERIFY(Main::insertOn(m.search().m_listCtrl, 3));
        QVERIFY(Main::insertOn(m.search().m_listCtrl, 1));
        QCOMPARE(m.queue().Queue().size(), 2);
        QCOMPARE(m.queue().Queue().Entries().at(0).id, QStringLiteral("Found000003"));
        QCOMPARE(m.queue().Queue().Entries().at(0).duration, 61 * 3 + 5);
        QCOMPARE(m.queued(1), (QStringList{QStringLiteral("cats 3"), QStringLiteral("cats 1")}));
        QCOMPARE(m.queued(2), (QStringList{DurationText(188), DurationText(66)}));
        QVERIFY(m.queue().isVisible());
        QCOMPARE(m.queue().Queue().Current(), -1);  // queued, not played
        QCOMPARE(m_stand.bridge->settledCount(QStringLiteral("GET /feeds/")), feeds);
        QCOMPARE(GetPrivateProfileString(u"ITEM1", u"ID", QString(), 260, m.queueFile()), QStringLiteral("Found000001"));
        QCOMPARE(boxes.take(), QStringList());
    }

    // The history keeps titles with character references: the queue gets the title itself.
    void aHistoryEntryByItsKey() {
        Main m("[SYSTEM]\r\nCOUNT=2\r\n[ITEM0]\r\nVIDEOID=HistNewest1\r\nTITLE=新しい &amp; 曲\r\n"
               "[ITEM1]\r\nVIDEOID=HistOlder01\r\nTITLE=古い曲\r\n");
        QCOMPARE(m.history().m_items.size(), 2);
        QVERIFY(offered(m.history().m_listCtrl));
        m.history().BringToFront();
        const int feeds = m_stand.bridge->settledCount(QStringLiteral("GET /feeds/"));
        QVERIFY(Main::insertOn(m.history().m_listCtrl, 1));
        QVERIFY(Main::insertOn(m.history().m_listCtrl, 0));
        QCOMPARE(m.queued(1), (QStringList{QStringLiteral("古い曲"), QStringLiteral("新しい & 曲")}));
        QCOMPARE(m.queue().Queue().Entries().at(1).id, QStringLiteral("HistNewest1"));
        QCOMPARE(m.queue().Queue().Entries().at(1).duration, -1);
        QCOMPARE(m_stand.bridge->settledCount(QStringLiteral("GET /feeds/")), feeds);
        QCOMPARE(GetPrivateProfileInt(u"QUEUE", u"COUNT", 0, m.queueFile()), 2);
    }

    // A full queue takes no more, and says so.
    void aFullQueueTakesNoMore() {
        QTemporaryDir folder;
        QByteArray file = "[QUEUE]\r\nLIST=PLfull\r\nCOUNT=5000\r\n";
        for (int i = 0; i < 5000; ++i)
            file += QStringLiteral("[ITEM%1]\r\nID=Full%2\r\n").arg(i).arg(i, 7, 10, QLatin1Char('0')).toLatin1();
        Main m;
        QVERIFY(writeFile(m.queueFile(), file));
        m.queue().LoadQueue();
        QCOMPARE(m.queue().Queue().size(), 5000);
        QVERIFY(m.find(QStringLiteral("full")));
        QVERIFY(Main::insertOn(m.search().m_listCtrl, 0));
        QCOMPARE(m.queue().Queue().size(), 5000);
        QCOMPARE(m.queue().StatusText(), QStringLiteral("再生リストは5000件までです。"));
    }

    // Told once a run; every entry stays in the queue and goes into the file once it can.
    void aQueueFileThatCannotBeWrittenIsToldOnce() {
        Main m;
        QVERIFY(QDir(m.dir).mkdir(QStringLiteral("Queue.ini")));  // a folder in its place
        MessageBoxCatcher boxes;
        QVERIFY(m.find(QStringLiteral("dogs")));
        QVERIFY(Main::insertOn(m.search().m_listCtrl, 0));
        // The box is up and answered before the key's press returns.
        QCOMPARE(boxes.take(), QStringList{QStringLiteral("Queue.iniを保存できません。")});
        QVERIFY(Main::insertOn(m.search().m_listCtrl, 2));
        QCOMPARE(m.queue().Queue().size(), 2);
        QCOMPARE(boxes.take(), QStringList());
        QVERIFY(QDir(m.dir).rmdir(QStringLiteral("Queue.ini")));
        QVERIFY(Main::insertOn(m.search().m_listCtrl, 4));
        QCOMPARE(GetPrivateProfileInt(u"QUEUE", u"COUNT", 0, m.queueFile()), 3);
        QCOMPARE(GetPrivateProfileString(u"ITEM0", u"ID", QString(), 260, m.queueFile()), QStringLiteral("Found000000"));
        QCOMPARE(GetPrivateProfileString(u"ITEM1", u"ID", QString(), 260, m.queueFile()), QStringLiteral("Found000002"));
    }
};

QTEST_MAIN(TestAddToQueue)
#include "test_addtoqueue.moc"
