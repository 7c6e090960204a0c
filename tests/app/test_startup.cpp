// The start-up rules and the About box's version line, without any window.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "app/MinimizedIcon.h"
#include "app/StartOptions.h"
#include "app/StartUp.h"
#include "app/VersionText.h"
#include "platform/VersionInfo.h"

// Feeds tables of input to the functions that settle start-up: counting the debug switch, finding
// the program's folder, choosing where its files go, placing the minimized icon and wording the
// version line. Most rows are plain text or numbers; filesFolder() builds real folders, because
// the choice depends on what is on disk. The last test is one sequence without a table:
// GetVersionText() keeps the first text it manages to read, so the order of the calls there
// matters.
class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void debugSwitch_data();
    void debugSwitch();
    void programDirectory_data();
    void programDirectory();
    void filesFolder_data();
    void filesFolder();
    void minimizedIcon_data();
    void minimizedIcon();
    void versionLine_data();
    void versionLine();
    void versionTextRetriesUntilReadThenKeeps();
};

void TestStartup::debugSwitch_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("count");
    QTest::newRow("no arguments") << QStringList{"/opt/z/zembrin"} << 0;
    QTest::newRow("switch") << QStringList{"/opt/z/zembrin", "-Q472"} << 1;
    QTest::newRow("any position, twice") << QStringList{"zembrin", "-Q472", "x", "-Q472"} << 2;
    // The whole list is searched, element 0 included, although that is normally the program's own
    // path.
    QTest::newRow("element 0 counts") << QStringList{"-Q472"} << 1;
    QTest::newRow("lower case") << QStringList{"zembrin", "-q472"} << 0;
    QTest::newRow("slash for hyphen") << QStringList{"zembrin", "/Q472"} << 0;
    QTest::newRow("further digit") << QStringList{"zembrin", "-Q4721"} << 0;
    QTest::newRow("blank around") << QStringList{"zembrin", " -Q472", "-Q472 "} << 0;
    // An element must equal the switch exactly; containing it is not enough.
    QTest::newRow("part of a path") << QStringList{"/tmp/-Q472/zembrin"} << 0;
    QTest::newRow("empty vector") << QStringList{} << 0;
}

void TestStartup::debugSwitch() {
    QFETCH(QStringList, args);
    QFETCH(int, count);
    QCOMPARE(CountDebugSwitches(args), count);
}

void TestStartup::programDirectory_data() {
    QTest::addColumn<QString>("executableDir");
    QTest::addColumn<QString>("programPath");
    QTest::addColumn<QString>("dir");
    QTest::newRow("bare name found on PATH") << "/opt/z" << "zembrin" << "/opt/z";
    // The system's answer is used whenever there is one; the path the program was called by counts
    // only when that answer is empty.
    QTest::newRow("real location beats a symlink") << "/opt/z" << "/usr/bin/zembrin" << "/opt/z";
    QTest::newRow("no location: full path") << "" << "/opt/z/zembrin" << "/opt/z";
    // The fallback is the text before the last slash, taken as it stands: a relative path stays
    // relative.
    QTest::newRow("no location: relative path") << "" << "./zembrin" << ".";
    QTest::newRow("no location: bare name") << "" << "zembrin" << "";
    QTest::newRow("no location: nothing") << "" << "" << "";
    // Nothing stands before the only slash, so the root folder comes out empty, just like no
    // folder at all. The next row expects the same when the system reports the root.
    QTest::newRow("root, from the path") << "" << "/zembrin" << "";
    QTest::newRow("root, from the system") << "/" << "/zembrin" << "";
    QTest::newRow("backslash is no separator") << "" << "C:\\Apps\\Z\\Zembrin.exe" << "";
}

void TestStartup::programDirectory() {
    QFETCH(QString, executableDir);
    QFETCH(QString, programPath);
    QFETCH(QString, dir);
    QCOMPARE(ProgramDirectory(executableDir, programPath), dir);
}

// Real folders: a portable one, and a prefix with the package's marker (the tests run as
// root, who can write to either, so the marker is what tells them apart).
void TestStartup::filesFolder_data() {
    QTest::addColumn<bool>("marker");
    QTest::addColumn<QString>("configHome");  // "@" stands for the scratch folder
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("dir");  // "@" the scratch folder, "~" the home given, "" the program's folder
    QTest::newRow("writable folder, no marker") << false << "@/cfg" << false << "";
    QTest::newRow("marker, config home set") << true << "@/cfg" << true << "@/cfg/zembrin";
    // The slash at the end must not be doubled in the result.
    QTest::newRow("marker, trailing slash") << true << "@/cfg/" << true << "@/cfg/zembrin";
    QTest::newRow("marker, config home unset") << true << "" << true << "~/.config/zembrin";
    // A relative config home is treated as if it were unset, so the files do not depend on the
    // folder the program was started in.
    QTest::newRow("marker, relative config home") << true << "cfg" << true << "~/.config/zembrin";
}

void TestStartup::filesFolder() {
    QFETCH(bool, marker);
    QFETCH(QString, configHome);
    QFETCH(bool, installed);
    QFETCH(QString, dir);
    QTemporaryDir scratch;
    const QString bin = scratch.filePath(QStringLiteral("usr/bin"));
    QVERIFY(QDir().mkpath(bin));
    if (marker) {
        QVERIFY(QDir().mkpath(scratch.filePath(QStringLiteral("usr/share/zembrin"))));
        // The file stays empty: its presence alone marks an installed program.
        QFile f(scratch.filePath(QStringLiteral("usr/share/zembrin/installed")));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // Checked with and without the marker, so the path has to follow from the program's folder
    // alone: usr/bin leads to usr/share/zembrin/installed.
    QCOMPARE(InstalledMarkerPath(bin), scratch.filePath(QStringLiteral("usr/share/zembrin/installed")));
    // Neither this home nor the cfg folder is created, so the rows check which path is chosen and
    // not that it exists.
    const QString home = QStringLiteral("/home/someone");
    configHome.replace(QLatin1Char('@'), scratch.path());
    // An empty cell means the program's own folder, which is known only now that the scratch
    // folder has a path.
    dir = dir.isEmpty() ? bin : dir.replace(QLatin1Char('@'), scratch.path()).replace(QLatin1Char('~'), home);
    const FilesFolder files = ChooseFilesFolder(bin, configHome, home);
    QCOMPARE(files.installed, installed);
    QCOMPARE(files.dir, dir);
}

void TestStartup::minimizedIcon_data() {
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QSize>("icon");
    QTest::addColumn<QPoint>("pos");
    QTest::newRow("exact fit") << QSize(32, 32) << QSize(32, 32) << QPoint(0, 0);
    // The rows fit (client - icon + 1) / 2 on each axis, so an odd margin puts the additional
    // pixel before the icon: 37 - 32 = 5 gives 3, and 36 - 32 = 4 gives 2.
    QTest::newRow("odd and even margins") << QSize(37, 36) << QSize(32, 32) << QPoint(3, 2);
    QTest::newRow("one pixel more") << QSize(33, 160) << QSize(32, 32) << QPoint(1, 64);
    // Smaller than the icon: the division truncates toward zero, not down.
    QTest::newRow("client smaller") << QSize(10, 0) << QSize(32, 32) << QPoint(-10, -15);
}

void TestStartup::minimizedIcon() {
    QFETCH(QSize, client);
    QFETCH(QSize, icon);
    QFETCH(QPoint, pos);
    QCOMPARE(MinimizedIconPosition(client, icon), pos);
}

void TestStartup::versionLine_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");
    // Dots turn into hyphens, except one directly before a colon, which is why the dot of "Ver.:"
    // survives.
    QTest::newRow("dots") << "Ver.:1.0.1.104" << "Zembrin Ver.:1-0-1-104";
    QTest::newRow("commas and blanks") << "Ver.:1, 0, 1, 104" << "Zembrin Ver.:1, 0, 1, 104";
    // A pair of question marks comes out as a dot and a colon, and that dot is not turned into a
    // hyphen.
    QTest::newRow("question marks") << "Ver.:1.2??3" << "Zembrin Ver.:1-2.:3";
    QTest::newRow("colon after a later dot") << "Ver.:1.:2.3" << "Zembrin Ver.:1.:2-3";
    QTest::newRow("trailing dot") << "Ver.:7." << "Zembrin Ver.:7-";
    QTest::newRow("unreadable version") << "" << "Zembrin ";
}

void TestStartup::versionLine() {
    QFETCH(QString, text);
    QFETCH(QString, line);
    QCOMPARE(VersionLine(text), line);
}

void TestStartup::versionTextRetriesUntilReadThenKeeps() {
    VersionInfo noTable;
    // The string is there, but with no translation added nothing says which table to read.
    noTable.SetString("041104b0", "ProductVersion", "9.9");
    VersionInfo noProduct;
    // 1200 is 04b0 in hexadecimal, so this translation names the table "041104b0". That table
    // holds a FileVersion only, and the product version is what is asked for.
    noProduct.AddTranslation(0x0411, 1200);
    noProduct.SetString("041104b0", "FileVersion", "9.9");
    // The first translation names the string table that is read.
    VersionInfo good;
    good.AddTranslation(0x0409, 0x04e4);
    good.AddTranslation(0x0411, 1200);
    good.SetString("041104b0", "ProductVersion", "9.9");
    good.SetString("040904e4", "ProductVersion", "2.5.0.7");

    int reads = 0;
    // Wraps a block in a reader that counts its calls. The counter is captured by reference, so
    // all readers add to the same number.
    auto reader = [&reads](const VersionInfo *block) {
        return [&reads, block]() -> const VersionInfo * {
            ++reads;
            return block;
        };
    };
    // The three failing readers must come before the good one: once a text is kept, they would
    // return it instead of an empty string.
    QCOMPARE(GetVersionText(reader(nullptr)), QString());
    QCOMPARE(GetVersionText(reader(&noTable)), QString());
    QCOMPARE(GetVersionText(reader(&noProduct)), QString());
    // One read for each failed call: a failure is not remembered, so the next call tries again.
    QCOMPARE(reads, 3);
    QCOMPARE(GetVersionText(reader(&good)), QStringLiteral("Ver.:2.5.0.7"));
    QCOMPARE(reads, 4);
    // Kept: no further read, not even of the program's own block.
    QCOMPARE(GetVersionText(reader(&noTable)), QStringLiteral("Ver.:2.5.0.7"));
    QCOMPARE(GetVersionText(), QStringLiteral("Ver.:2.5.0.7"));
    QCOMPARE(reads, 4);
}

QTEST_APPLESS_MAIN(TestStartup)
#include "test_startup.moc"
