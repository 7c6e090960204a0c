// 保存 from the program's windows: the Player's menu, the history window and the search window
// ask the bridge (with a store, in front of the tests' media site) to keep a video, and show
// how it goes in Japanese; a kept video plays with the site gone, its history row is marked
// across restarts, and a kept file found damaged at play says so and is offered again.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <sys/mount.h>

#include "service/BridgeOnSite.h"
#include "support/Clip.h"
#include "support/TestFiles.h"
#include "video/KeepRequests.h"
#include "video/SearchDlg.h"
#include "video/VideoKeeping.h"

namespace {
const QString kId = QStringLiteral("KeptClip-01");
const QString kTitle = QStringLiteral("保存する動画");
const QString kKept = QStringLiteral("保存済み");
constexpr int kPiece = 256 * 1024;

QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing " + path.toUtf8() + ">");
}

// Opens the Player's right-click menu, hands its items to use while it stays open, then closes it.
void withMenu(CShockwaveflash1 *movie, const std::function<void(QMenu *)> &use) {
    QTimer::singleShot(0, movie, [use] {
        QMenu *menu = nullptr;
        if (!QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())); }, 10000))
            return;
        use(menu);
        menu->close();
    });
    QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(10, 10), movie->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(movie, &e);
}

// The visible items' texts.
QStringList shown(QMenu *menu) {
    QStringList texts;
    for (QAction *a : menu->actions())
        if (a->isVisible() && !a->isSeparator()) texts << a->text();
    return texts;
}

// The keep's items: between 前へ and 字幕.
QStringList keepItems(QMenu *menu) {
    const QStringList all = shown(menu);
    const qsizetype from = all.indexOf(QStringLiteral("前へ")) + 1, to = all.indexOf(QStringLiteral("字幕"));
    return from > 0 && to >= from ? all.mid(from, to - from) : QStringList{QStringLiteral("<no keep items in ") + all.join(QLatin1Char(',')) + QLatin1Char('>')};
}

// Picks the visible item named text; false when there is none.
bool choose(CShockwaveflash1 *movie, const QString &text) {
    bool found = false;
    withMenu(movie, [&](QMenu *menu) {
        for (QAction *a : menu->actions())
            if (a->isVisible() && a->isEnabled() && a->text() == text) {
                found = true;
                a->trigger();
            }
    });
    return found;
}

QString stateOf(Panel &p, const QString &id) { return KeepStateText(p.dlg.Keeping()->StateOf(id)); }
}  // namespace

class TestKeepFromProgram : public QObject {
    Q_OBJECT

    QTemporaryDir m_media, m_tools;

private slots:
    void initTestCase() {
        for (const char *tool : {"ffmpeg", "python3"})
            QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(), tool);
        QVERIFY(MakeApartMedia(m_media.path(), 10));
        QVERIFY(MakeClip(m_media.filePath(QStringLiteral("both.mp4")), 6));
        QVERIFY(WriteCaptionTracks(m_media.path()));
    }

    // 保存 in the Player's menu keeps the video playing with the caption in use; the menu tells
    // the progress as it goes, in a menu left open, and ends 保存済み, as the history row does.
    // Then, the site and the resolver gone, the same ID loads and plays from the store.
    void keepsFromThePlayersMenu() {
        QTemporaryDir store;
        BridgeOnSite s;
        s.start(m_media, m_tools, kTitle, 0, QStringLiteral("ok"), QStringLiteral("split+captions:"),
                QStringLiteral("piece=%1,rate=300000").arg(kPiece), {QStringLiteral("--store"), store.path()});
        if (QTest::currentTestFailed()) return;
        BridgedLoad l;
        QVERIFY(l.loadAndPlay(kId));
        // A generated track in use: kept beside the ones made by people.
        QTRY_VERIFY_WITH_TIMEOUT(l.engine.Captions().size() == 5, 10000);
        l.engine.ChooseCaption(2);
        QTRY_COMPARE_WITH_TIMEOUT(l.panel.dlg.Keeping()->StateOf(kId).kind, KeepState::None, 10000);
        QVERIFY(choose(l.panel.movie(), QStringLiteral("保存")));

        QStringList seen;
        withMenu(l.panel.movie(), [&](QMenu *menu) {
            (void)QTest::qWaitFor([&] {
                const QString now = keepItems(menu).join(QLatin1Char('|'));
                if (seen.isEmpty() || seen.last() != now) seen << now;
                return now == kKept;
            }, 90000);
        });
        QVERIFY2(!seen.filter(QRegularExpression(QStringLiteral("^保存中 [0-9]{1,2}%$"))).isEmpty(), qPrintable(seen.join(QLatin1Char(','))));
        // Kept: not offered again.
        QVERIFY2(seen.last() == kKept, qPrintable(seen.join(QLatin1Char(','))));
        QCOMPARE(l.panel.rows()->topLevelItem(0)->text(2), kKept);
        // Done: no more questions.
        QTRY_VERIFY_WITH_TIMEOUT(!l.panel.dlg.Keeping()->Polling(), 10000);
        // Followed by the listing, one a tick, not by the keep route: it was asked only when the
        // video started playing.
        QCOMPARE(s.bridge->settledCount(QStringLiteral("GET /keep/")), 1);
        QVERIFY2(s.bridge->settledCount(QStringLiteral("GET /kept")) > 1, qPrintable(s.bridgeLog()));
        QCOMPARE(readAll(store.filePath(kId + QStringLiteral(".video"))), readAll(m_media.filePath(QStringLiteral("video.mp4"))));
        QCOMPARE(QDir(store.path()).entryList({QStringLiteral("*.vtt")}, QDir::Files).size(), 3);

        s.site.reset();
        QVERIFY(writeFile(s.resolver, "#!/bin/sh\nexit 1\n"));
        l.engine.SetPaused(false);
        QVERIFY(l.loadAndPlay(kId));
        QCOMPARE(l.boxes.take(), QStringList());
        QCOMPARE(l.panel.history().m_items.at(0).Title, kTitle);
    }

    // 保存 of the history window's selected entry, at the quality in use; after a restart the
    // row is marked again, asked of the service's store.
    void historyRowMarkedAfterRestart() {
        QTemporaryDir store, folder;
        BridgeOnSite s;
        s.start(m_media, m_tools, kTitle, 0, QStringLiteral("ok"), QStringLiteral("single"), {},
                {QStringLiteral("--store"), store.path()});
        if (QTest::currentTestFailed()) return;
        {
            BridgedLoad l;
            QVERIFY(l.loadAndPlay(kId));
            // At the quality in use.
            l.engine.SetQuality(240);
            l.panel.rows()->setCurrentItem(l.panel.rows()->topLevelItem(0));
            QTest::mouseClick(l.panel.history().Item<QPushButton>(IDC_KEEPENTRY), Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(l.panel.rows()->topLevelItem(0)->text(2), kKept, 60000);
            QVERIFY2(readAll(store.filePath(kId + QStringLiteral(".meta"))).contains("\nheight 240\n"),
                     readAll(store.filePath(kId + QStringLiteral(".meta"))).constData());
            l.panel.close();
            QVERIFY(QFile::copy(l.panel.historyFile(), folder.filePath(QStringLiteral("History.ini"))));
        }
        const int asked = s.bridge->settledCount(QStringLiteral("GET /keep/"));
        const int listed = s.bridge->settledCount(QStringLiteral("GET /kept"));
        Panel again(QByteArray(), folder.path());
        QCOMPARE(again.rows()->topLevelItemCount(), 1);
        again.dlg.OnHistory();
        QTRY_COMPARE_WITH_TIMEOUT(again.rows()->topLevelItem(0)->text(2), kKept, 20000);
        QVERIFY(!again.rows()->topLevelItem(0)->icon(0).isNull());
        QCOMPARE(again.rows()->topLevelItem(0)->text(0), kId);
        // Read from the one listing of every kept video, not asked row by row.
        QCOMPARE(s.bridge->settledCount(QStringLiteral("GET /keep/")), asked);
        QCOMPARE(s.bridge->settledCount(QStringLiteral("GET /kept")), listed + 1);
    }

    // Why a keep stopped, or was never begun, in Japanese; 保存 offered again where it may pass.
    void stopsTold_data() {
        QTest::addColumn<QString>("disk");   // the store's: "" a folder, else a tmpfs's options
        QTest::addColumn<QString>("shape");  // the stand-in resolver's
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("offered");
        QTest::newRow("full disk") << QStringLiteral("size=600k") << QStringLiteral("split")
                                   << QStringLiteral("保存できません: 保存先のディスクがいっぱいです") << true;
        QTest::newRow("store not writable") << QStringLiteral("ro,size=1m") << QStringLiteral("single")
                                            << QStringLiteral("保存できません: 保存先に書き込めません") << true;
        QTest::newRow("live stream") << QString() << QStringLiteral("hls") << QStringLiteral("ライブ配信は保存できません") << false;
        QTest::newRow("protected") << QString() << QStringLiteral("error:ERROR: [youtube] x: This video is DRM protected")
                                   << QStringLiteral("著作権保護（DRM）がかかった動画は保存できません") << false;
        QTest::newRow("no store") << QStringLiteral("none") << QStringLiteral("single")
                                  << QStringLiteral("このビデオサービスは保存に対応していません") << false;
    }
    void stopsTold() {
        QFETCH(QString, disk);
        QFETCH(QString, shape);
        QFETCH(QString, text);
        QFETCH(bool, offered);
        QTemporaryDir store;
        struct Unmount {
            QByteArray path;
            ~Unmount() {
                if (!path.isEmpty()) ::umount2(path.constData(), MNT_DETACH);
            }
        } unmount;
        if (!disk.isEmpty() && disk != QLatin1String("none")) {
            const bool ro = disk.startsWith(QLatin1String("ro,"));
            QVERIFY2(::mount("tmpfs", store.path().toLocal8Bit().constData(), "tmpfs", ro ? MS_RDONLY : 0,
                             disk.mid(ro ? 3 : 0).toLocal8Bit().constData()) == 0,
                     "mounting a small tmpfs needs root");
            unmount.path = store.path().toLocal8Bit();
        }
        BridgeOnSite s;
        s.start(m_media, m_tools, kTitle, 0, QStringLiteral("ok"), shape, QStringLiteral("piece=%1").arg(kPiece),
                disk == QLatin1String("none") ? QStringList() : QStringList{QStringLiteral("--store"), store.path()});
        if (QTest::currentTestFailed()) return;
        Panel p;
        p.dlg.KeepVideo(kId);
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(p, kId), text, 60000);
        QCOMPARE(KeepOffered(p.dlg.Keeping()->StateOf(kId)), offered);
        // The listing of kept videos, read when the history first shows, does not say why a
        // keep stopped: what the keep route told stands.
        QSignalSpy listed(p.dlg.Keeping(), &VideoKeeping::listingRead);
        p.dlg.OnHistory();
        QVERIFY(listed.wait(20000));
        QCOMPARE(stateOf(p, kId), text);
    }

    // The search window's 保存 of a row, on a service that keeps nothing (catalog mode): its
    // status says so.
    void searchRowOnACatalog() {
        QTemporaryDir catalog;
        QVERIFY(MakeClip(catalog.filePath(kId + QStringLiteral(".mp4")), 2));
        QVERIFY(LocalService::writeTitle(catalog.path(), kId, QStringLiteral("猫の散歩")));
        LocalService service(catalog.path());
        QVERIFY(service.isRunning());
        service.useAsOrigins();
        Panel p;
        CSearchDlg search;
        search.m_pControl = &p.dlg;
        search.Create(nullptr);
        QSignalSpy shownRows(&search, &CSearchDlg::resultsShown);
        search.Open(QStringLiteral("猫"));
        QVERIFY(shownRows.wait(20000));
        QCOMPARE(search.m_listCtrl->topLevelItemCount(), 1);
        search.m_listCtrl->setCurrentItem(search.m_listCtrl->topLevelItem(0));
        QTest::mouseClick(search.Item<QPushButton>(IDC_KEEPFOUND), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(search.Item<QLabel>(IDC_SEARCHSTATUS)->text(),
                                  QStringLiteral("このビデオサービスは保存に対応していません"), 20000);
        search.DestroyWindow();
    }

    // A kept file cut short after it was kept: the Load says why over the picture, the history
    // row is marked, and 保存 is offered again in the menu, which keeps it whole again.
    void damagedFileShownAndOfferedAgain() {
        QTemporaryDir store;
        BridgeOnSite s;
        s.start(m_media, m_tools, kTitle, 0, QStringLiteral("ok"), QStringLiteral("single"), {},
                {QStringLiteral("--store"), store.path()});
        if (QTest::currentTestFailed()) return;
        BridgedLoad l;
        l.panel.dlg.KeepVideo(kId);
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(l.panel, kId), kKept, 60000);
        const QString file = store.filePath(kId + QStringLiteral(".video"));
        QByteArray bytes = readAll(file);
        bytes.chop(bytes.size() / 2);
        QVERIFY(writeFile(file, bytes));

        const QString damaged = QStringLiteral("保存したファイルが壊れています。もう一度保存してください");
        l.load(kId);
        QTRY_COMPARE_WITH_TIMEOUT(l.engine.NoticeText(), damaged, 30000);
        QCOMPARE(l.engine.Phase(), LoadPhase::Failed);
        QCOMPARE(l.panel.rows()->topLevelItem(0)->text(2), damaged);
        QVERIFY(l.panel.rows()->topLevelItem(0)->icon(0).isNull());  // no longer marked kept
        QStringList items;
        withMenu(l.panel.movie(), [&](QMenu *menu) { items = keepItems(menu); });
        QVERIFY2(items == QStringList({damaged, QStringLiteral("もう一度保存")}), qPrintable(items.join(QLatin1Char(','))));
        QVERIFY(choose(l.panel.movie(), QStringLiteral("もう一度保存")));
        QTRY_COMPARE_WITH_TIMEOUT(l.panel.rows()->topLevelItem(0)->text(2), kKept, 60000);
        QCOMPARE(readAll(file), readAll(m_media.filePath(QStringLiteral("both.mp4"))));
        (void)l.boxes.take();
        QVERIFY(l.loadAndPlay(kId));
    }
};

QTEST_MAIN(TestKeepFromProgram)
#include "test_keepfromprogram.moc"
