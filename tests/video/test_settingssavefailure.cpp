// A save of Zembrin.ini that fails is told one way whoever saves: the Player's volume as much as
// the control panel's ID. A process of its own, as the box comes once per run.
#include <QTest>

#include "support/PanelFixture.h"

#include "player/MovieEngine.h"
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
        MovieEngine &engine = p.dlg.m_playerDlg.Flash()->Engine();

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
};

QTEST_MAIN(TestSettingsSaveFailure)
#include "test_settingssavefailure.moc"
