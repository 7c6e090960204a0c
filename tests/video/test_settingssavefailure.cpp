// A save of Zembrin.ini that fails is told one way whoever saves: the Player's volume as much as
// the control panel's ID; and a Load's box about a failed save lets other commands run. A
// process of its own, as each file's box comes once per run.
#include <QTest>

#include "support/PanelFixture.h"

#include <QApplication>
#include <QMessageBox>
#include <memory>

#include "player/MovieEngine.h"
#include "player/PlayerDlg.h"
#include "support/LocalService.h"
#include "player/Shockwaveflash1.h"
#include "support/MessageBoxCatcher.h"

namespace {
QStringList g_warnings;
void keepWarnings(QtMsgType type, const QMessageLogContext &, const QString &text) {
    if (type == QtWarningMsg) g_warnings << text;
}
int failedSettingsSaves() {
    return int(g_warnings.filter(QStringLiteral("Cannot save the settings to")).size());
}
}  // namespace

class TestSettingsSaveFailure : public QObject {
    Q_OBJECT

private slots:
    void thePlayersFailedSaveIsToldOnceLikeEveryOther() {
        qputenv("ZEMBRIN_NO_AUDIO", "1");
        QTemporaryDir parent;
        Panel p(QByteArray(), parent.filePath(QStringLiteral("gone")));
        MessageBoxCatcher boxes;
        const QtMessageHandler previous = qInstallMessageHandler(keepWarnings);
        MovieEngine &engine = p.engine();

        engine.SetSound(SoundLevel{60, false});
        QStringList told;
        QTRY_VERIFY_WITH_TIMEOUT((told += boxes.take(), !told.isEmpty()), 15000);
        QCOMPARE(told, QStringList{QStringLiteral("Zembrin.iniを保存できません。")});
        QCOMPARE(boxes.titles(), QStringList{QStringLiteral("Zembrin")});
        QCOMPARE(failedSettingsSaves(), 1);

        // The next failure, the Player's or the panel's, goes to standard error only.
        engine.SetSound(SoundLevel{30, true});
        QTRY_COMPARE_WITH_TIMEOUT(failedSettingsSaves(), 2, 15000);
        p.close();
        QCOMPARE(failedSettingsSaves(), 3);
        qInstallMessageHandler(previous);
        QCOMPARE(boxes.take(), QStringList());
    }

    // A Load's box about a failed save comes once the Load is complete and holds up its window
    // only: 再生 in the history window while it waits plays, and the Load going on after the
    // box does not undo it.
    void aCommandDuringALoadsSaveBoxStands() {
        QTemporaryDir catalog, parent;
        const QString id = QStringLiteral("SaveBoxId01"), older = QStringLiteral("OlderOne001");
        QVERIFY(LocalService::writeTitle(catalog.path(), id, QStringLiteral("題")));
        LocalService service(catalog.path());
        QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
        service.useAsOrigins();
        const QString olderMovie = MovieUrl(older);
        Panel p(QByteArray(), parent.filePath(QStringLiteral("gone")));
        CHistoryDlg &history = p.history();
        history.m_items.Add(HistoryItem{older, QStringLiteral("古い")});  // listed, not saved
        history.RefreshHistoryList();
        p.dlg.OnHistory();
        QVERIFY(QTest::qWaitForWindowExposed(&history));
        QTreeWidget *list = p.rows();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(0)).center());
        // Load is pressed in the panel's window, so that is the window its box holds up.
        p.host.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &p.host);

        QString firstBox;
        std::unique_ptr<MessageBoxCatcher> later;  // answers any box after the first
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            poll.stop();
            firstBox = box->text();
            later = std::make_unique<MessageBoxCatcher>();
            QTest::mouseClick(history.Item<QPushButton>(IDC_PLAY), Qt::LeftButton);
            box->button(QMessageBox::Ok)->click();
        });
        poll.start();
        p.load(id);
        QCOMPARE(firstBox, QStringLiteral("History.iniを保存できません。"));
        QCOMPARE(p.currentId(), older);
        QCOMPARE(p.box()->text(), older);
        QCOMPARE(p.engine().RequestedUrl(), olderMovie);
    }
};

QTEST_MAIN(TestSettingsSaveFailure)
#include "test_settingssavefailure.moc"
