// The window that says why live videos cannot be fetched: its words for each problem, and its
// set-up run as a real process whose progress lines it shows and whose cancel stops it all.
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

#include "app/ResolverSetupDialog.h"
#include "app/ResolverProblem.h"

// Runs ResolverSetupDialog as a user would: a problem and a set-up command go in, the button named
// setUp is clicked, and the state label, progress text and buttons are read back. The command is a
// short bash script written into one temporary folder that all the tests share, so the dialog
// deals with a real child process and its real output and exit. The widgets are found by object
// name, so renaming one in the dialog breaks these tests. A table test covers ResolverProblem
// alone, with no dialog.
class TestResolverSetupDialog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void problem_data();
    void problem();
    void setUpShowsProgressAndSucceeds();
    void cancelStopsTheWholeSetUp();
    void failedSetUpSaysSo();

private:
    QString script(const QString &body);
    QTemporaryDir m_dir;
    int m_scripts = 0;
};

QString TestResolverSetupDialog::script(const QString &body) {
    // The counter gives each script its own file, setup1.sh, then setup2.sh, so a later test never
    // rewrites one that an earlier process may still be reading.
    const QString path = m_dir.filePath(QString("setup%1.sh").arg(++m_scripts));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(("#!/bin/bash\n" + body).toUtf8());
    // Closing flushes the text to disk, and Linux refuses to execute a file that is still open for
    // writing.
    f.close();
    // A script with an interpreter line needs the read permission as well as the execute one,
    // because bash opens the file itself.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

void TestResolverSetupDialog::initTestCase() {
    // Only stand-ins run here; a real set-up would find no index.
    qputenv("PIP_NO_INDEX", "1");
    QVERIFY(m_dir.isValid());
}

void TestResolverSetupDialog::problem_data() {
    QTest::addColumn<QString>("text");
    // Held as an int so that the enum needs no metatype declaration for the table.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("says");  // a part of the message; empty when there is none
    using K = ResolverProblem::Kind;
    QTest::newRow("none") << "" << int(K::None) << "";
    QTest::newRow("missing") << "missing" << int(K::Missing) << "見つかりません";
    QTest::newRow("broken") << "broken" << int(K::Broken) << "起動しません";
    QTest::newRow("stale names its version") << "stale:2023.03.04" << int(K::Stale) << "バージョン 2023.03.04";
    // With nothing after the colon there is no version to name, so the problem falls back to
    // Broken instead of a message with a gap in it.
    QTest::newRow("stale without a version") << "stale:" << int(K::Broken) << "起動しません";
    QTest::newRow("unknown word") << "what" << int(K::Broken) << "起動しません";
}

void TestResolverSetupDialog::problem() {
    QFETCH(QString, text);
    QFETCH(int, kind);
    QFETCH(QString, says);
    const ResolverProblem p = ResolverProblem::FromText(text);
    QCOMPARE(int(p.kind()), kind);
    // Tested apart because contains() is true for an empty string, so a None problem with a stray
    // message would pass the other branch.
    if (says.isEmpty()) {
        QVERIFY(p.Message().isEmpty());
    } else {
        QVERIFY2(p.Message().contains(says), qPrintable(p.Message()));
        QVERIFY(p.Message().contains("用意しますか"));  // every problem comes with the offer
    }
}

void TestResolverSetupDialog::setUpShowsProgressAndSucceeds() {
    // The script echoes its first argument, which lets the test see what SetUpCommand passes: the
    // text must later hold "asked: --update-resolver".
    const QString setup = script("echo \"asked: $1\"; echo 'Downloading yt_dlp-2099.1.1-py3-none-any.whl (3.1 MB)'; exit 0\n");
    ResolverSetupDialog dlg(ResolverProblem::FromText("missing", "zembrin-service: no resolver: yt-dlp is not on PATH"),
                            ResolverProblem::SetUpCommand(setup));
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    auto *progress = dlg.findChild<QPlainTextEdit *>("progress");
    auto *state = dlg.findChild<QLabel *>("state");
    // Checked before the click, so the text can only have come from the second argument of
    // FromText.
    QVERIFY(progress->toPlainText().contains("not on PATH"));  // the launcher's reason is shown
    QTest::mouseClick(dlg.findChild<QPushButton *>("setUp"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(state->text().contains("用意ができました"), 60000);
    QVERIFY(progress->toPlainText().contains("asked: --update-resolver"));
    QVERIFY(progress->toPlainText().contains("Downloading yt_dlp"));
    QVERIFY(!dlg.findChild<QPushButton *>("cancel")->isEnabled());
}

void TestResolverSetupDialog::cancelStopsTheWholeSetUp() {
    // The set-up starts a long download of its own, as pip would, and names it.
    const QString pidFile = m_dir.filePath("download.pid");
    // The shell starts sleep as a grandchild of the test and writes its process ID to the file.
    // The wait keeps the script itself running, so cancel meets two live processes.
    const QString setup = script(QString("sleep 600 & echo $! > '%1'; echo 'Collecting yt-dlp'; wait\n").arg(pidFile));
    ResolverSetupDialog dlg(ResolverProblem::FromText("stale:2023.03.04"), ResolverProblem::SetUpCommand(setup));
    dlg.show();
    auto *cancel = dlg.findChild<QPushButton *>("cancel");
    QVERIFY(!cancel->isEnabled());
    QTest::mouseClick(dlg.findChild<QPushButton *>("setUp"), Qt::LeftButton);
    auto *progress = dlg.findChild<QPlainTextEdit *>("progress");
    QTRY_VERIFY_WITH_TIMEOUT(progress->toPlainText().contains("Collecting"), 60000);
    QFile f(pidFile);
    // The redirection creates the file before echo fills it, so existence alone could give an
    // empty read.
    QTRY_VERIFY_WITH_TIMEOUT(f.exists() && f.size() > 0, 60000);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const pid_t download = f.readAll().trimmed().toInt();
    // toInt() gives 0 for unreadable text, and kill() with process 0 means the caller's own group,
    // which always exists. The poll below would then never see the download end.
    QVERIFY(download > 0);
    QVERIFY(cancel->isEnabled());
    QTest::mouseClick(cancel, Qt::LeftButton);
    auto *state = dlg.findChild<QLabel *>("state");
    QTRY_VERIFY_WITH_TIMEOUT(state->text().contains("中止しました"), 60000);
    // The download went with it, and the set-up can be tried again.
    QTRY_VERIFY_WITH_TIMEOUT(::kill(download, 0) != 0, 60000);
    QVERIFY(dlg.findChild<QPushButton *>("setUp")->isEnabled());
}

void TestResolverSetupDialog::failedSetUpSaysSo() {
    // The exit code of 1 is what marks the failure; the echoed line must stay readable in the
    // progress text afterwards.
    const QString setup = script("echo 'zembrin-launcher: pip failed; the installed yt-dlp stays'; exit 1\n");
    ResolverSetupDialog dlg(ResolverProblem::FromText("broken"), ResolverProblem::SetUpCommand(setup));
    dlg.show();
    QTest::mouseClick(dlg.findChild<QPushButton *>("setUp"), Qt::LeftButton);
    auto *state = dlg.findChild<QLabel *>("state");
    QTRY_VERIFY_WITH_TIMEOUT(state->text().contains("用意できませんでした"), 60000);
    QVERIFY(dlg.findChild<QPlainTextEdit *>("progress")->toPlainText().contains("pip failed"));
    QVERIFY(dlg.findChild<QPushButton *>("setUp")->isEnabled());
    // A set-up program that is not there at all says so too.
    ResolverSetupDialog missing(ResolverProblem::FromText("broken"), ResolverProblem::SetUpCommand(m_dir.filePath("none")));
    missing.show();
    QTest::mouseClick(missing.findChild<QPushButton *>("setUp"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(missing.findChild<QLabel *>("state")->text().contains("用意できませんでした"), 60000);
}

QTEST_MAIN(TestResolverSetupDialog)
#include "test_resolversetupdialog.moc"
