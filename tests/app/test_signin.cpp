// Signed-in viewing: the browsers the setting offers are those found where yt-dlp looks, the
// choice is kept in Zembrin.ini by name only, and a name yt-dlp does not know counts as none.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "app/ResolverProblem.h"
#include "app/ResolverSetupDialog.h"
#include "platform/AppContext.h"
#include "res/SettingsFile.h"
#include "res/SignInBrowser.h"

// Tests three steps of signed-in viewing: finding browser folders under a scratch home, reading
// the SIGNIN value from Zembrin.ini, and the combo box that writes it. QtTest runs init() before
// each test function and each data row, so they all start with an empty settings folder. The
// settings object is shared, so a test that writes the file itself loads it again before asking
// SignInBrowser(). The last test joins the steps: a choice in the window reaches the file, is
// loaded again and is preselected in a second window.
class TestSignIn : public QObject {
    Q_OBJECT
private slots:
    void init();
    void found_data();
    void found();
    void keptName_data();
    void keptName();
    void windowOffersFoundBrowsersAndKeepsTheChoice();

private:
    QString iniText();
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestSignIn::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Set before Load(), which then reads Zembrin.ini from this folder and not from the previous
    // row's.
    GetAppContext().CurrentDir = m_dir->path();
    SettingsFile::Program().Load();
}

// Reads the disk, not the settings object, so the checks see what was really saved. A missing file
// gives an empty string, which no check here accepts.
QString TestSignIn::iniText() {
    QFile f(m_dir->filePath("Zembrin.ini"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void TestSignIn::found_data() {
    QTest::addColumn<QStringList>("folders");  // made under the home folder
    QTest::addColumn<bool>("xdgConfig");        // XDG_CONFIG_HOME set to home/cfg
    QTest::addColumn<QStringList>("found");
    QTest::newRow("none") << QStringList{} << false << QStringList{};
    QTest::newRow("firefox of old, chromium") << QStringList{".mozilla/firefox", ".config/chromium"} << false
                                              << QStringList{"firefox", "chromium"};
    QTest::newRow("snap firefox") << QStringList{"snap/firefox/common/.mozilla/firefox"} << false << QStringList{"firefox"};
    // XDG_CONFIG_HOME replaces .config instead of adding to it: the vivaldi folder is made there
    // but not expected.
    QTest::newRow("chrome and brave under XDG_CONFIG_HOME")
        << QStringList{"cfg/google-chrome", "cfg/BraveSoftware/Brave-Browser", ".config/vivaldi"} << true
        << QStringList{"chrome", "brave"};
    // found() knows this row by the start of its name and makes .config/chromium as a plain file;
    // renaming the row would drop that.
    QTest::newRow("a file is no profile folder") << QStringList{} << false << QStringList{};
}

void TestSignIn::found() {
    QFETCH(QStringList, folders);
    QFETCH(bool, xdgConfig);
    QFETCH(QStringList, found);
    QTemporaryDir home;
    for (const QString &f : folders) QVERIFY(QDir(home.path()).mkpath(f));
    if (QString(QTest::currentDataTag()).startsWith("a file")) {
        QVERIFY(QDir(home.path()).mkpath(".config"));
        QFile file(home.filePath(".config/chromium"));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QCOMPARE(FoundSignInBrowsers(home.path(), xdgConfig ? home.filePath("cfg") : QString()), found);
}

void TestSignIn::keptName_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("kept");
    QTest::newRow("firefox") << "firefox" << "firefox";
    QTest::newRow("case and blanks") << "  Chrome " << "chrome";
    QTest::newRow("unknown") << "netscape" << "";
    QTest::newRow("an option") << "--exec rm" << "";
    // Not cut down to firefox: apart from case and outer blanks, the whole value must be a known
    // name.
    QTest::newRow("with a profile") << "firefox:default" << "";
    QTest::newRow("empty") << "" << "";
}

void TestSignIn::keptName() {
    QFETCH(QString, value);
    QFETCH(QString, kept);
    QFile f(m_dir->filePath("Zembrin.ini"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(("[SYSTEM]\r\nSIGNIN=" + value + "\r\n").toUtf8());
    // QFile buffers its writes, so Load() could miss the text if the file were still open.
    f.close();
    SettingsFile::Program().Load();
    QCOMPARE(SignInBrowser(), kept);
}

void TestSignIn::windowOffersFoundBrowsersAndKeepsTheChoice() {
    QTemporaryDir home;
    QVERIFY(QDir(home.path()).mkpath(".mozilla/firefox"));
    QVERIFY(QDir(home.path()).mkpath(".config/chromium"));
    // In place before the dialog exists, so its list comes from the scratch home and not from the
    // machine running the test.
    qputenv("HOME", home.path().toUtf8());
    qunsetenv("XDG_CONFIG_HOME");
    ResolverSetupDialog dlg(ResolverProblem::FromText(QString()), ResolverProblem::SetUpCommand("/bin/true"));
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    auto *box = dlg.findChild<QComboBox *>("signIn");
    QVERIFY(box);
    QStringList offered;
    for (int i = 0; i < box->count(); ++i) offered << box->itemText(i);
    QCOMPARE(offered, (QStringList{"なし", "Firefox", "Chromium"}));
    QCOMPARE(box->currentIndex(), 0);
    dlg.FocusSignIn();
    QCOMPARE(dlg.focusWidget(), box);
    // The keyboard alone chooses, and only the name is kept.
    QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(box->currentText(), QString("Firefox"));
    const QString chosen = box->currentData().toString();
    QCOMPARE(chosen, QString("firefox"));
    QVERIFY2(iniText().contains("SIGNIN=firefox"), qPrintable(iniText()));
    SettingsFile::Program().Load();
    QCOMPARE(SignInBrowser(), chosen);
    // A new window shows the kept choice; なし takes it back.
    ResolverSetupDialog again(ResolverProblem::FromText(QString()), ResolverProblem::SetUpCommand("/bin/true"));
    auto *box2 = again.findChild<QComboBox *>("signIn");
    QCOMPARE(box2->currentData().toString(), chosen);
    // setCurrentIndex() does not emit activated(), which Qt keeps for choices made by the user, so
    // the signal is sent by hand.
    box2->setCurrentIndex(0);
    emit box2->activated(0);
    // The key stays with an empty value: a line end must follow the equals sign directly, so a
    // leftover name fails.
    QVERIFY2(iniText().contains(QRegularExpression("SIGNIN=\\r?\\n")), qPrintable(iniText()));
    SettingsFile::Program().Load();
    QCOMPARE(SignInBrowser(), QString());
}

QTEST_MAIN(TestSignIn)
#include "test_signin.moc"
