// Builds the Debian package with scripts/package.sh, checks it with lintian, unpacks it into
// a scratch root and runs the unpacked program there as an installed copy: on an X display of
// its own, against the local service, with XDG_CONFIG_HOME pointing into the scratch folder.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

#include "platform/Profile.h"
#include "res/Resource.h"
#include "res/Templates.h"
#include "support/LocalService.h"
#include "support/PrivateDisplay.h"
#include "support/PanelInput.h"
#include "support/TestFiles.h"
#include "support/XWindows.h"

namespace {
struct Result {
    int code = -1;
    QString out;
};

// Standard error is merged into the text, so a failed check can print what the tool complained
// about. A run that outlasts the timeout is killed, which makes its exit status a crash, and the
// code returned is then -1 rather than whatever exitCode() holds.
Result run(const QString &program, const QStringList &args, int timeoutMs = 60000,
           const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs)) p.kill();
    p.waitForFinished(5000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
}

const QString kId = QStringLiteral("pkgTest0001");
// Written only into the local service's catalog. When the history file holds this title at the
// end, it can only have come through the service, and its Japanese text has survived the trip to
// disk.
const QString kTitle = QStringLiteral("パッケージ試験");
// Whether this file exists decides what the package is expected to hold: the menu entry's command,
// two extra programs in usr/bin, and whether the launcher test runs at all.
const QString kLauncherSource = QStringLiteral(ZEMBRIN_SOURCE_DIR "/src/res/desktop/zembrin-launcher");
}  // namespace

class TestPackage : public QObject {
    Q_OBJECT
    QTemporaryDir m_scratch;
    // Both paths are set by initTestCase. The unpacked tree lies under m_scratch and goes away
    // with it; the .deb stays where the script put it.
    QString m_deb;
    QString m_root;

private slots:
    // A failure here makes Qt Test skip every other test, so none of them has to check that the
    // package was built or unpacked.
    void initTestCase() {
        for (const char *tool : {"dpkg-deb", "lintian", "xdotool", "identify"})
            QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(), tool);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZEMBRIN_SKIP_DEPS"), QStringLiteral("1"));
        // Half an hour (1,800,000 ms) in place of the default minute, since the script has a whole
        // package to build.
        const Result built = run(QStringLiteral("bash"), {QStringLiteral(ZEMBRIN_SOURCE_DIR "/scripts/package.sh")},
                                 30 * 60 * 1000, env);
        // Only the last 3000 characters are shown, as a build that stops has its error near the
        // end.
        QVERIFY2(built.code == 0, qPrintable(built.out.right(3000)));
        // The script's last line is taken as the package's path. The trim must come first: for
        // "building\n/x/dist/a.deb\n" the text after the last newline would otherwise be empty.
        m_deb = built.out.trimmed().section(QLatin1Char('\n'), -1);
        // Any other closing line, such as a message on standard error, fails here. The version is
        // written out, so this line and the Version row in fields_data must change along with the
        // package's version.
        QVERIFY2(m_deb.endsWith(QStringLiteral("/dist/zembrin_1.0.1.104_amd64.deb")), qPrintable(m_deb));
        QVERIFY(QFileInfo::exists(m_deb));
        m_root = m_scratch.filePath(QStringLiteral("root"));
        // With -x dpkg-deb only extracts the files: nothing is registered with the system, no
        // maintainer script runs and no root rights are needed.
        const Result unpacked = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), m_deb, m_root});
        QVERIFY2(unpacked.code == 0, qPrintable(unpacked.out));
    }

    void lintianFindsNoError() {
        const Result r = run(QStringLiteral("lintian"), {QStringLiteral("--fail-on"), QStringLiteral("error"), m_deb}, 300000);
        QVERIFY2(r.code == 0, qPrintable(r.out));
        // The exit code already covers errors; looking for lintian's "E: " prefix as well names
        // the offending line in the failure. Warnings pass both checks.
        for (const QString &line : r.out.split(QLatin1Char('\n')))
            QVERIFY2(!line.startsWith(QStringLiteral("E: ")), qPrintable(line));
    }

    void fields_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("holds");
        QTest::newRow("Package") << "Package" << "zembrin";
        QTest::newRow("Version") << "Version" << "1.0.1.104";
        QTest::newRow("Qt, from the binaries") << "Depends" << "libqt6widgets6";
        QTest::newRow("libcurl, from the binaries") << "Depends" << "libcurl4";
        QTest::newRow("libmpv2, opened at run time") << "Depends" << "libmpv2";
        QTest::newRow("Japanese font") << "Depends" << "fonts-ipafont-gothic";
        QTest::newRow("Qt's texts in Japanese") << "Depends" << "qt6-translations-l10n";
        QTest::newRow("resolver") << "Recommends" << "yt-dlp";
        QTest::newRow("Zembrin's own resolver's environment") << "Recommends" << "python3-venv";
        QTest::newRow("every script's glyphs") << "Recommends" << "fonts-noto-cjk";
    }

    // The value is searched, not compared whole, because a dependency field is one long list with
    // version bounds. A renamed library also matches: "libcurl4" is found in "libcurl4t64". A
    // field the package lacks gives no text and so fails.
    void fields() {
        QFETCH(QString, field);
        QFETCH(QString, holds);
        const Result r = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), m_deb, field});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains(holds), qPrintable(field + QStringLiteral(": ") + r.out));
    }

    void contents_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("kind");  // "elf" stripped executable, "gzip", "png:<size>", "file"
        QTest::newRow("program") << "usr/bin/zembrin" << "elf";
        QTest::newRow("service") << "usr/bin/zembrin-service" << "elf";
        QTest::newRow("installed marker") << "usr/share/zembrin/installed" << "file";
        QTest::newRow("desktop entry") << "usr/share/applications/com.kestwick.Zembrin.desktop" << "file";
        QTest::newRow("metainfo") << "usr/share/metainfo/com.kestwick.Zembrin.metainfo.xml" << "file";
        for (int size : {16, 24, 32, 48, 256})
            QTest::addRow("icon %d", size) << QStringLiteral("usr/share/icons/hicolor/%1x%1/apps/com.kestwick.Zembrin.png").arg(size)
                                           << QStringLiteral("png:%1").arg(size);
        QTest::newRow("scalable icon") << "usr/share/icons/hicolor/scalable/apps/com.kestwick.Zembrin.svg" << "file";
        // All four pages are expected even when the tree has no launcher, unlike the two programs
        // below.
        for (const char *page : {"zembrin", "zembrin-service", "zembrin-launcher", "zembrin-update-resolver"})
            QTest::addRow("man %s", page) << QStringLiteral("usr/share/man/man1/%1.1.gz").arg(QLatin1String(page)) << "gzip";
        QTest::newRow("copyright") << "usr/share/doc/zembrin/copyright" << "file";
        QTest::newRow("changelog") << "usr/share/doc/zembrin/changelog.gz" << "gzip";
        if (QFileInfo::exists(kLauncherSource)) {
            QTest::newRow("launcher") << "usr/bin/zembrin-launcher" << "file";
            QTest::newRow("resolver updater") << "usr/bin/zembrin-update-resolver" << "file";
        }
    }

    void contents() {
        QFETCH(QString, path);
        QFETCH(QString, kind);
        const QString file = m_root + QLatin1Char('/') + path;
        QVERIFY2(QFileInfo(file).isFile(), qPrintable(path));
        QVERIFY(QFileInfo(file).size() > 0);
        // With -b the file name is left out, so the description starts the text and can be matched
        // from its first character.
        const QString type = run(QStringLiteral("file"), {QStringLiteral("-b"), file}).out;
        if (kind == QStringLiteral("elf")) {
            // The comma matters: an unstripped binary is described as ", not stripped", which also
            // holds the word "stripped" but not ", stripped".
            QVERIFY2(type.startsWith(QStringLiteral("ELF 64-bit")) && type.contains(QStringLiteral(", stripped")), qPrintable(type));
        } else if (kind == QStringLiteral("gzip")) {
            QVERIFY2(type.startsWith(QStringLiteral("gzip compressed")), qPrintable(type));
        } else if (kind.startsWith(QStringLiteral("png:"))) {
            // The four characters of "png:" are cut off, so "png:48" leaves "48" and identify must
            // answer "48x48".
            const QString size = kind.mid(4);
            QCOMPARE(run(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%wx%h"), file}).out,
                     size + QLatin1Char('x') + size);
        }
    }

    void menuEntryRunsTheLauncher() {
        QFile entry(m_root + QStringLiteral("/usr/share/applications/com.kestwick.Zembrin.desktop"));
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QByteArray text = entry.readAll();
        // The newlines on both sides make it a whole line; without the last one, "Exec=zembrin"
        // would also match an entry that runs zembrin-launcher.
        const QByteArray exec = QFileInfo::exists(kLauncherSource) ? "\nExec=zembrin-launcher\n" : "\nExec=zembrin\n";
        QVERIFY2(text.contains(exec), text.constData());
    }

    // The menu's command, unpacked: it finds the program and the service beside itself, and the
    // program it starts talks to that service (a Load asks it for the feed).
    void launcherRunsTheUnpackedProgram() {
        if (!QFileInfo::exists(kLauncherSource)) {
            // Until the tree has one, the package has none either (and the entry runs zembrin).
            QVERIFY(!QFileInfo::exists(m_root + QStringLiteral("/usr/bin/zembrin-launcher")));
            return;
        }
        PrivateDisplay display;
        QVERIFY2(display.isRunning(), qPrintable(display.errorString()));
        QTemporaryDir catalog;
        QVERIFY(LocalService::writeTitle(catalog.path(), kId, kTitle));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The folder's name holds a space, so the run also covers paths with one in them.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_scratch.filePath(QStringLiteral("launcher config")));
        // Should the launcher set up or update Zembrin's own resolver, it does so here, from no
        // index at all: nothing leaves the machine.
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_scratch.filePath(QStringLiteral("launcher data")));
        env.insert(QStringLiteral("XDG_STATE_HOME"), m_scratch.filePath(QStringLiteral("launcher state")));
        env.insert(QStringLiteral("PIP_NO_INDEX"), QStringLiteral("1"));
        env.insert(QStringLiteral("PIP_FIND_LINKS"), m_scratch.filePath(QStringLiteral("no wheels")));
        env.insert(QStringLiteral("ZEMBRIN_NO_AUDIO"), QStringLiteral("1"));
        // Values inherited from the caller's environment must not reach the launcher. An origin
        // left set could send the program to some other service, and the log read below would then
        // lack its request.
        env.remove(QStringLiteral("ZEMBRIN_CLOSE_AT_START"));
        env.remove(QStringLiteral("ZEMBRIN_FEED_ORIGIN"));
        env.remove(QStringLiteral("ZEMBRIN_PLAYER_ORIGIN"));
        const QString log = m_scratch.filePath(QStringLiteral("service.log"));
        QProcess launcher;
        launcher.setProcessEnvironment(env);
        launcher.setChildProcessModifier([] { ::setsid(); });
        // The arguments before "--" are for the launcher; the one after it is what the next test
        // gives the program directly.
        launcher.start(m_root + QStringLiteral("/usr/bin/zembrin-launcher"),
                       {QStringLiteral("--catalog"), catalog.path(), QStringLiteral("--log"), log, QStringLiteral("--"),
                        QStringLiteral("-Q472")});
        QVERIFY(launcher.waitForStarted());
        const QString main = windowIds(QStringLiteral("Zembrin")).value(0);
        // QVERIFY2 leaves the test as soon as it fails, so the launcher is stopped before the
        // check.
        if (main.isEmpty()) launcher.kill();
        QVERIFY2(!main.isEmpty(), "the main window did not appear");
        QVERIFY(typeVideoId(main, kId));
        QVERIFY(pressLoad(main));
        // The closing space is the one before the HTTP version in a request line, so only a path
        // that ends with this ID matches.
        const QString feed = QStringLiteral("GET /feeds/api/videos/") + kId + QStringLiteral(" ");
        QTRY_VERIFY2_WITH_TIMEOUT(QString::fromUtf8(readFile(log)).contains(feed),
                                  qPrintable(QStringLiteral("the launcher's service never saw the program's feed request:\n") +
                                             QString::fromUtf8(readFile(log))),
                                  20000);
        // The key is sent without naming a window, so the click goes to the main window first to
        // direct it there.
        clickAt(main, QPoint(3, 3));
        xdo({QStringLiteral("key"), QStringLiteral("Escape")});
        if (!launcher.waitForFinished(30000)) launcher.kill();
        // A launcher that had to be killed after 30 seconds reports a crash, so a hang fails here
        // before its output is looked at.
        QCOMPARE(launcher.exitStatus(), QProcess::NormalExit);
        const QByteArray err = launcher.readAllStandardError();
        QVERIFY2(launcher.exitCode() == 0, err.constData());
        QVERIFY2(err.contains("local video service on http://127.0.0.1:"), err.constData());
        const QByteArray out = launcher.readAllStandardOutput();
        QVERIFY2(out.contains("INSTALLED VERSION START\n"), out.constData());
    }

    // The unpacked program is an installed copy: its Load lands in $XDG_CONFIG_HOME/zembrin,
    // a folder it makes itself, and nothing is written beside it.
    void installedCopyKeepsItsFilesInTheConfigFolder() {
        QTemporaryDir catalog;
        QVERIFY(LocalService::writeTitle(catalog.path(), kId, kTitle));
        LocalService service(catalog.path());
        QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
        PrivateDisplay display;
        QVERIFY2(display.isRunning(), qPrintable(display.errorString()));

        // The program's printed folder is compared as text further down, so symbolic links in the
        // temporary path are resolved first.
        const QString config = QFileInfo(m_scratch.path()).canonicalFilePath() + QStringLiteral("/config");
        const QString files = config + QStringLiteral("/zembrin");
        QVERIFY(!QFileInfo::exists(files));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        env.insert(QStringLiteral("ZEMBRIN_FEED_ORIGIN"), service.origin());
        env.insert(QStringLiteral("ZEMBRIN_PLAYER_ORIGIN"), service.origin());
        env.insert(QStringLiteral("ZEMBRIN_NO_AUDIO"), QStringLiteral("1"));
        QProcess program;
        program.setProcessEnvironment(env);
        // This is neither the program's folder nor the expected one, so a CurrentDir taken from
        // the working directory would fail the check below.
        program.setWorkingDirectory(m_scratch.path());
        // Without a terminal, debug mode leaves its lines on the standard output we read.
        program.setChildProcessModifier([] { ::setsid(); });
        program.start(m_root + QStringLiteral("/usr/bin/zembrin"), {QStringLiteral("-Q472")});
        QVERIFY(program.waitForStarted());

        const QString main = windowIds(QStringLiteral("Zembrin")).value(0);
        QVERIFY2(!main.isEmpty(), "the main window did not appear");
        typeVideoId(main, kId);
        pressLoad(main);
        // The first request only shows that Load reached the service; the wait after it is for the
        // player's own request, under /v/.
        QVERIFY(service.waitForRequests(1, 15000));
        QTRY_VERIFY_WITH_TIMEOUT(service.requestLines().join(QLatin1Char('\n')).contains(QStringLiteral("GET /v/") + kId), 15000);

        // Esc in the main window ends the program the normal way, saving both files.
        clickAt(main, QPoint(3, 3));
        xdo({QStringLiteral("key"), QStringLiteral("Escape")});
        QVERIFY2(program.waitForFinished(15000), "Esc did not end the program");
        QCOMPARE(program.exitCode(), 0);
        const QByteArray out = program.readAllStandardOutput();
        QVERIFY2(out.contains("INSTALLED VERSION START\nCurrentDir=" + files.toUtf8() + "\n"), out.constData());

        const QString ini = files + QStringLiteral("/Zembrin.ini");
        const QString hist = files + QStringLiteral("/History.ini");
        // Read only once the program has ended, because it saves on the way out. The default is
        // empty, so a missing file or key fails the comparison.
        QCOMPARE(GetPrivateProfileString(QStringLiteral("SYSTEM"), QStringLiteral("VIDEOID"), QString(), 260, ini), kId);
        QCOMPARE(GetPrivateProfileString(QStringLiteral("ITEM0"), QStringLiteral("TITLE"), QString(), 260, hist), kTitle);
        // The launcher test runs before this one from the same folder, so an .ini file left there
        // by either is caught.
        QCOMPARE(QDir(m_root + QStringLiteral("/usr/bin")).entryList(QDir::Files).filter(QStringLiteral(".ini")), QStringList());
    }
};

QTEST_MAIN(TestPackage)
#include "test_package.moc"
