// The search window as the main window owns it: opened by the menu and by Load on words,
// filled from the local service's catalog, and playing a result as a Load does.
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "app/ZembrinDlg.h"
#include "platform/AppContext.h"
#include "platform/Http.h"
#include "platform/Profile.h"
#include "player/MovieEngine.h"
#include "player/PlayerDlg.h"
#include "player/Shockwaveflash1.h"
#include "res/Resource.h"
#include "res/Templates.h"
#include "support/PanelFixture.h"
#include "support/Clip.h"
#include "support/LocalService.h"
#include "support/MainFixture.h"
#include "support/MessageBoxCatcher.h"

namespace {
const QString kFormatMessage = QStringLiteral("VideoID / URLの形式に誤りがあります。");
const QString kCatWalk = QStringLiteral("CatWalk0001"), kCatNap = QStringLiteral("CatNap00001"),
              kDogWalk = QStringLiteral("DogWalk0001");
const QString kColourBars = QStringLiteral("demoSmpteBr"), kColourBarsTitle = QStringLiteral("カラーバー 한 の試験放送");

// The main window with its own program folder, shown.
struct Main : MainWindow {
    CSearchDlg &search() { return dlg.m_searchDlg; }
    QLineEdit *box() { return dlg.m_controlDlg.Item<QLineEdit>(IDC_VIDEOID); }
    QLineEdit *words() { return search().Item<QLineEdit>(IDC_SEARCHWORDS); }
    QTreeWidget *rows() { return search().m_listCtrl; }
    QString status() { return search().Item<QLabel>(IDC_SEARCHSTATUS)->text(); }
    QStringList titles() {
        QStringList t;
        for (int i = 0; i < rows()->topLevelItemCount(); ++i) t << rows()->topLevelItem(i)->text(0);
        return t;
    }
};
}  // namespace

class TestSearch : public QObject {
    Q_OBJECT

    QTemporaryDir m_catalog;
    std::unique_ptr<LocalService> m_service;

private slots:
    void initTestCase() {
        QVERIFY(MakeClip(m_catalog.filePath(kCatWalk + QStringLiteral(".mp4")), 2));
        for (const QString &id : {kCatNap, kDogWalk, QStringLiteral("Cat")})
            QVERIFY(QFile::copy(m_catalog.filePath(kCatWalk + QStringLiteral(".mp4")),
                                m_catalog.filePath(id + QStringLiteral(".mp4"))));
        QVERIFY(LocalService::writeTitle(m_catalog.path(), kCatWalk, QStringLiteral("猫の散歩 Walk & Run")));
        QVERIFY(LocalService::writeTitle(m_catalog.path(), kCatNap, QStringLiteral("猫の昼寝")));
        QVERIFY(LocalService::writeTitle(m_catalog.path(), kDogWalk, QStringLiteral("犬の散歩 WALK")));
        // The demo's title with Hangul in it.
        QVERIFY(QFile::copy(m_catalog.filePath(kCatWalk + QStringLiteral(".mp4")), m_catalog.filePath(kColourBars + QStringLiteral(".mp4"))));
        QVERIFY(LocalService::writeTitle(m_catalog.path(), kColourBars, kColourBarsTitle));
        // An ID the program cannot load: never a result.
        QVERIFY(LocalService::writeTitle(m_catalog.path(), QStringLiteral("Cat"), QStringLiteral("猫")));
        QImage picture(120, 68, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        QVERIFY(picture.save(m_catalog.filePath(kCatWalk + QStringLiteral(".jpg"))));
        m_service = std::make_unique<LocalService>(m_catalog.path());
        QVERIFY2(m_service->isRunning(), qPrintable(m_service->errorString()));
        m_service->useAsOrigins();
    }

    void theMenuItemOpensTheWindowOwnedByTheMainWindow() {
        Main m;
        QAction *item = m.menuItem(IDM_SEARCH);
        QVERIFY(item);
        QCOMPARE(item->text(), QStringLiteral("検索(&S)…"));
        QVERIFY(!m.search().isVisible());
        item->trigger();
        QVERIFY(m.search().isVisible());
        QCOMPARE(m.search().windowTitle(), QStringLiteral("検索"));
        QCOMPARE(m.search().parentWidget(), &m.dlg);
        QTRY_COMPARE(QApplication::focusWidget(), m.words());
        QCOMPARE(m.rows()->topLevelItemCount(), 0);
    }

    // The main window's rule: words open the search with them, anything else is as before.
    void loadOnWordsOpensTheSearch_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("searched");  // null: the format message instead
        QTest::newRow("words") << QStringLiteral("  猫 散歩 ") << QStringLiteral("猫 散歩");
        QTest::newRow("one Japanese word") << QStringLiteral("猫") << QStringLiteral("猫");
        QTest::newRow("a 10-character token") << QStringLiteral("AbCdEfGhIj") << QString();
        QTest::newRow("one word an ID could hold") << QStringLiteral("walk") << QString();
        QTest::newRow("a link without an ID") << QStringLiteral("http://host/watch x") << QString();
        QTest::newRow("blanks") << QStringLiteral("   ") << QString();
    }
    void loadOnWordsOpensTheSearch() {
        QFETCH(QString, typed);
        QFETCH(QString, searched);
        Main m;
        MessageBoxCatcher boxes;
        const int feedBefore = m_service->settledCount(QStringLiteral("GET /feeds/"));
        m.load(typed);
        if (searched.isNull()) {
            QCOMPARE(boxes.take(), QStringList{kFormatMessage});
            QVERIFY(!m.search().isVisible());
        } else {
            QCOMPARE(boxes.take(), QStringList());
            QVERIFY(m.search().isVisible());
            QCOMPARE(m.words()->text(), searched);
            QTRY_VERIFY_WITH_TIMEOUT(!m.search().Searching(), 15000);
            QVERIFY(m.rows()->topLevelItemCount() > 0);
        }
        // Nothing was loaded either way: the box keeps the words, no lookup, no movie.
        QCOMPARE(m.box()->text(), typed);
        QCOMPARE(m_service->settledCount(QStringLiteral("GET /feeds/")), feedBefore);
        QCOMPARE(m.engine().RequestedUrl(), QString());
        QCOMPARE(m.dlg.m_controlDlg.History().size(), 0);
    }

    void catalogSearchFindsTheClipsByTheirTitles_data() {
        QTest::addColumn<QString>("words");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("one word, in ID order") << QStringLiteral("猫")
                                               << QStringList{QStringLiteral("猫の昼寝"), QStringLiteral("猫の散歩 Walk & Run")};
        QTest::newRow("every word must be there") << QStringLiteral("猫　散歩")
                                                  << QStringList{QStringLiteral("猫の散歩 Walk & Run")};
        QTest::newRow("letters in either case") << QStringLiteral("walk")
                                                << QStringList{QStringLiteral("猫の散歩 Walk & Run"), QStringLiteral("犬の散歩 WALK")};
        QTest::newRow("nothing") << QStringLiteral("象") << QStringList();
    }
    void catalogSearchFindsTheClipsByTheirTitles() {
        QFETCH(QString, words);
        QFETCH(QStringList, titles);
        Main m;
        QVERIFY(m.find(words));
        QCOMPARE(m.titles(), titles);
        QCOMPARE(m.status(), titles.isEmpty() ? QStringLiteral("見つかりませんでした。")
                                              : QStringLiteral("%1件見つかりました。").arg(titles.size()));
        // The picture beside a clip is shown in its row; a clip without one has none.
        for (int i = 0; i < titles.size(); ++i) {
            const bool hasPicture = m.search().Found().at(i).id == kCatWalk;
            QCOMPARE(!m.rows()->topLevelItem(i)->icon(0).isNull(), hasPicture);
        }
    }

    // The route's own answer, as another client reads it: only IDs the program can load.
    void theCatalogAnswersInItsDocumentedForm() {
        QByteArray body;
        const HttpResult r = HttpGet((m_service->origin() + QStringLiteral("/search?q=%E7%8C%AB")).toUtf8(), HttpOptions(),
                                     [&](const char *d, std::size_t n) {
                                         body.append(d, qsizetype(n));
                                         return true;
                                     });
        QCOMPARE(r.status, 200L);
        const QJsonArray results = QJsonDocument::fromJson(body).object().value(QLatin1String("results")).toArray();
        QCOMPARE(results.size(), 2);
        const QJsonObject walk = results.at(1).toObject();
        QCOMPARE(walk.value(QLatin1String("id")).toString(), kCatWalk);
        QCOMPARE(walk.value(QLatin1String("title")).toString(), QStringLiteral("猫の散歩 Walk & Run"));
        QCOMPARE(walk.value(QLatin1String("channel")).toString(), QString());
        QCOMPARE(walk.value(QLatin1String("duration")).toInt(), -1);
        QCOMPARE(walk.value(QLatin1String("thumbnail")).toString(), QStringLiteral("/thumb/") + kCatWalk);
        QCOMPARE(results.at(0).toObject().value(QLatin1String("thumbnail")).toString(), QString());
    }

    // 再生, a double-click and Enter on the list play the chosen result as a Load does, with
    // the title the search gave: no lookup.
    void aResultPlaysAndIsRecordedOnce_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("再生") << "button";
        QTest::newRow("double-click") << "double-click";
        QTest::newRow("keyboard only") << "keys";
    }
    void aResultPlaysAndIsRecordedOnce() {
        QFETCH(QString, how);
        Main m;
        MessageBoxCatcher boxes;
        const int feedBefore = m_service->settledCount(QStringLiteral("GET /feeds/"));
        if (how == "keys") {
            // Tab from the words to the list, down to the second row, Enter.
            m.search().Open();
            QVERIFY(QTest::qWaitForWindowActive(&m.search()));
            QTest::keyClicks(m.words(), QStringLiteral("walk"));
            QTest::keyClick(m.words(), Qt::Key_Return);
            QTRY_VERIFY_WITH_TIMEOUT(!m.search().Searching() && m.rows()->topLevelItemCount() == 2, 15000);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), m.search().GetDlgItem(IDC_SEARCH));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), m.rows());
            QTest::keyClick(m.rows(), Qt::Key_Down);
            QTest::keyClick(m.rows(), Qt::Key_Up);
            QTest::keyClick(m.rows(), Qt::Key_Down);
            QTest::keyClick(m.rows(), Qt::Key_Return);
        } else {
            QVERIFY(m.find(QStringLiteral("walk")));
            QTreeWidgetItem *row = m.rows()->topLevelItem(1);
            m.rows()->setCurrentItem(row);
            if (how == "button") {
                QTest::mouseClick(m.search().Item<QPushButton>(IDC_PLAYFOUND), Qt::LeftButton);
            } else {
                const QPoint at = m.rows()->visualItemRect(row).center();
                QTest::mouseDClick(m.rows()->viewport(), Qt::LeftButton, {}, at);
            }
        }
        QCOMPARE(boxes.take(), QStringList());
        QCOMPARE(m.engine().RequestedUrl(), MovieUrl(kDogWalk));
        QTRY_VERIFY_WITH_TIMEOUT(m.engine().Phase() == LoadPhase::Open, 15000);
        QCOMPARE(m.dlg.m_controlDlg.History().size(), 1);
        QCOMPARE(m.dlg.m_controlDlg.History().at(0).VideoID, kDogWalk);
        QCOMPARE(m.dlg.m_controlDlg.History().at(0).Title, QStringLiteral("犬の散歩 WALK"));
        QCOMPARE(m.dlg.m_controlDlg.CurrentId(), kDogWalk);
        QCOMPARE(m.box()->text(), kDogWalk);
        QCOMPARE(m_service->settledCount(QStringLiteral("GET /feeds/")), feedBefore);
        QCOMPARE(GetPrivateProfileString(QStringLiteral("SYSTEM"), QStringLiteral("VIDEOID"), QString(), 260,
                                         m.file(QStringLiteral("Zembrin.ini"))),
                 kDogWalk);
        // The same one again: played again, still one entry.
        QTest::mouseClick(m.search().Item<QPushButton>(IDC_PLAYFOUND), Qt::LeftButton);
        QCOMPARE(m.dlg.m_controlDlg.History().size(), 1);
        QVERIFY(m.search().isVisible());
    }

    void aTitleIsKeptAsALoadKeepsIt() {
        Main m;
        QVERIFY(m.find(QStringLiteral("Run")));
        m.rows()->setCurrentItem(m.rows()->topLevelItem(0));
        QTest::mouseClick(m.search().Item<QPushButton>(IDC_PLAYFOUND), Qt::LeftButton);
        // As the feed has it: the history file and a Load of the same ID agree.
        QCOMPARE(m.dlg.m_controlDlg.History().at(0).Title, QStringLiteral("猫の散歩 Walk &amp; Run"));
    }

    void playWithoutAChoiceAsks() {
        Main m;
        MessageBoxCatcher boxes;
        QVERIFY(m.find(QStringLiteral("象")));
        QTest::mouseClick(m.search().Item<QPushButton>(IDC_PLAYFOUND), Qt::LeftButton);
        QCOMPARE(boxes.take(), QStringList{QStringLiteral("再生したVideoを選択してください.")});
        QCOMPARE(m.engine().RequestedUrl(), QString());
    }

    // A search that gets no answer: Esc or 閉じる end it, the request goes, the windows stay
    // as they were.
    void escOrCloseEndASearchUnderWay_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Esc") << "esc";
        QTest::newRow("閉じる") << "close";
        QTest::newRow("a new search") << "again";
    }
    void escOrCloseEndASearchUnderWay() {
        QFETCH(QString, how);
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        qputenv("ZEMBRIN_FEED_ORIGIN", QByteArray("http://127.0.0.1:") + QByteArray::number(silent.serverPort()));
        Main m;
        m.search().Open(QStringLiteral("猫 散歩"));
        QVERIFY(m.search().Searching());
        QCOMPARE(m.search().cursor().shape(), Qt::WaitCursor);
        QVERIFY(silent.waitForNewConnection(10000));
        QTcpSocket *request = silent.nextPendingConnection();
        if (how == "esc") QTest::keyClick(m.words(), Qt::Key_Escape);
        else if (how == "close") QTest::mouseClick(m.search().Item<QPushButton>(IDCANCEL), Qt::LeftButton);
        else QTest::mouseClick(m.search().Item<QPushButton>(IDC_SEARCH), Qt::LeftButton);
        // The first request is given up (the one of a new search stays).
        QTRY_COMPARE_WITH_TIMEOUT(request->state(), QAbstractSocket::UnconnectedState, 10000);
        if (how == "again") {
            QVERIFY(m.search().Searching());
        } else {
            QVERIFY(!m.search().Searching());
            QCOMPARE(m.search().cursor().shape(), Qt::ArrowCursor);
            QCOMPARE(m.status(), QStringLiteral("検索を中止しました。"));
            // Esc ends the search first; the window goes with 閉じる, or the next Esc.
            QCOMPARE(m.search().isVisible(), how == "esc");
        }
        QVERIFY(m.dlg.isVisible());
        QCOMPARE(m.engine().RequestedUrl(), QString());
        m_service->useAsOrigins();
    }

    // Titles come in every script: the Hangul syllable of the demo's title is drawn with a glyph
    // of its own. Drawn as the box of a missing glyph, its cell would look exactly as it does
    // with the syllable swapped for a code point that no font has (U+0378, unassigned).
    void aHangulTitleIsDrawnWithItsGlyph() {
        Main m;
        QVERIFY(m.find(QStringLiteral("한")));
        QCOMPARE(m.titles(), QStringList{kColourBarsTitle});
        QTreeWidgetItem *row = m.rows()->topLevelItem(0);
        QTreeWidget *list = m.rows();
        // The same place each time (a fallback font may make the row taller than the box does).
        const QRect place = list->visualItemRect(row);
        const auto cell = [&] {
            QCoreApplication::processEvents();
            return list->viewport()->grab(place).toImage();
        };
        const QImage shown = cell();
        QVERIFY(!shown.isNull());
        row->setText(0, QString(kColourBarsTitle).replace(QStringLiteral("한"), QString(QChar(0x0378))));
        const QImage missing = cell();
        QVERIFY2(shown != missing, "the Hangul syllable is drawn as a missing glyph");
        // Put back, the title draws as it did: the difference was the syllable alone.
        row->setText(0, kColourBarsTitle);
        QCOMPARE(cell(), shown);
    }

    void aFailureShowsItsReasonInTheWindow() {
        QTcpServer gone;
        QVERIFY(gone.listen(QHostAddress::LocalHost));
        const quint16 port = gone.serverPort();
        gone.close();
        qputenv("ZEMBRIN_FEED_ORIGIN", QByteArray("http://127.0.0.1:") + QByteArray::number(port));
        Main m;
        MessageBoxCatcher boxes;
        QVERIFY(m.find(QStringLiteral("猫")));
        QCOMPARE(m.status(), QStringLiteral("検索サービスに接続できません。"));
        QCOMPARE(m.rows()->topLevelItemCount(), 0);
        // Said in the window only: no box, the main window and the Player untouched.
        QCOMPARE(boxes.take(), QStringList());
        QVERIFY(m.dlg.isEnabled());
        QCOMPARE(m.engine().RequestedUrl(), QString());
        m_service->useAsOrigins();
    }
};

QTEST_MAIN(TestSearch)
#include "test_search.moc"
