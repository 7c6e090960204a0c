// The real program started beside damaged settings and history files, and in a folder it
// may not write to.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

#include "platform/Profile.h"
#include "support/RunningProgram.h"
#include "support/TestFiles.h"

namespace {
// The count is text of its own and not taken from ids, so a row can give a COUNT that is negative,
// huge or at odds with the sections. One id "A" with eol "\n" and count "5" gives
// "[SYSTEM]\nCOUNT=5\n[ITEM0]\nVIDEOID=A\nTITLE=t0\n".
QString historyText(const QStringList &ids, const QString &eol, const QString &count) {
    QString t = QStringLiteral("[SYSTEM]") + eol + QStringLiteral("COUNT=") + count + eol;
    for (int i = 0; i < ids.size(); ++i)
        t += QStringLiteral("[ITEM%1]").arg(i) + eol + QStringLiteral("VIDEOID=") + ids[i] + eol +
             QStringLiteral("TITLE=t%1").arg(i) + eol;
    return t;
}

// Starts the copy of the program, through launcher when given, lets it close at once through
// its close box, and returns its standard error; exitCode is -1 when it crashed or hung.
QByteArray runClosingAtStart(RunningProgram &program, int *exitCode, const QStringList &launcher = {}) {
    // The environment has to be complete before start(). Naming the platform here keeps a
    // QT_QPA_PLATFORM inherited from the caller from choosing another one than the X display that
    // initTestCase asks for.
    program.env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    program.env.insert(QStringLiteral("ZEMBRIN_CLOSE_AT_START"), QStringLiteral("1"));
    *exitCode = -1;
    // A program that did not start leaves exitCode at -1, and the reason takes the place of its
    // standard error, so the caller's check prints it.
    if (!program.start({}, launcher)) return program.why().toLocal8Bit();
    const bool ended = program.waitForEnd(60000);
    if (ended) *exitCode = program.process.exitCode();
    else program.process.kill();
    return program.errorOutput();
}
}  // namespace

class TestDamagedFiles : public QObject {
    Q_OBJECT
private slots:
    // A skip in initTestCase skips every test function of the class, not just this one.
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) QSKIP("No X display: the program needs one.");
    }

    // Entry i of ids is compared with VIDEOID in [ITEMi], so an id's place in the list matters. A
    // row with no ids checks only COUNT and the settings' VIDEOID.
    void programStartsAndSavesSoundFiles_data() {
        QTest::addColumn<QByteArray>("history");
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QStringList>("ids");    // entries read and saved again
        QTest::addColumn<int>("count");          // COUNT after the save
        QTest::addColumn<QString>("videoId");    // VIDEOID after the save

        QByteArray junk(64 << 10, '\0');
        // The fixed seed gives the same 65536 bytes on every run, so a failure can be repeated.
        // The settings get the first 4096 of them.
        QRandomGenerator random(20240);
        for (char &c : junk) c = static_cast<char>(random.bounded(256));
        QTest::newRow("binary junk") << junk << junk.left(4096) << QStringList() << 0 << QString();

        QTest::newRow("NUL bytes") << QByteArray(4096, '\0') << QByteArray(100, '\0') << QStringList() << 0
                                   << QString();
        // The NULs are added as a counted QByteArray because a NUL inside a plain literal would
        // end the string there. The id is 3 + 3 + 4 = 10 characters long, and all ten are expected
        // back after the save.
        const QByteArray nulId = "Nul" + QByteArray(3, '\0') + "Id01";
        QTest::newRow("NUL bytes inside values")
            << ("[SYSTEM]\r\nCOUNT=1\r\n[ITEM0]\r\nVIDEOID=" + nulId + "\r\n")
            << ("[SYSTEM]\r\nVIDEOID=" + nulId + "\r\n") << QStringList{QString::fromLatin1(nulId)} << 1
            << QString::fromLatin1(nulId);

        // A value of 10 MB on one line is cut to 260 characters on reading.
        const QByteArray longLine(10 << 20, 'L');
        QTest::newRow("10 MB line")
            << ("[SYSTEM]\nCOUNT=1\n[ITEM0]\nVIDEOID=" + longLine + "\nTITLE=" + longLine + "\n")
            << ("[SYSTEM]\nVIDEOID=" + longLine + "\n") << QStringList{QString(260, u'L')} << 1
            << QString(260, u'L');

        // With no "\n" anywhere, a reader that split only at "\n" would see the whole file as one
        // line and find no COUNT.
        const QStringList two{QStringLiteral("CrOnly00001"), QStringLiteral("CrOnly00002")};
        QTest::newRow("CR-only line ends") << historyText(two, QStringLiteral("\r"), QStringLiteral("2")).toUtf8()
                                           << QByteArray("[SYSTEM]\rVIDEOID=CrOnly00001\r") << two << 2
                                           << two.first();

        // COUNT is taken as at most 10000; the missing sections are empty entries.
        QStringList many{QStringLiteral("BigCount001")};
        // One real id and 9999 empty ones make 10000. The empty ones are compared too, so the save
        // has to write a VIDEOID for ITEM1 to ITEM9999 as well.
        for (int i = 1; i < 10000; ++i) many << QString();
        QTest::newRow("COUNT=2147483647")
            << historyText({many.first()}, QStringLiteral("\n"), QStringLiteral("2147483647")).toUtf8()
            << QByteArray("[SYSTEM]\nVIDEOID=2147483647\n") << many << 10000 << QStringLiteral("2147483647");

        // A negative COUNT means no entries even though [ITEM0] is there, and it is saved as 0. In
        // the settings the same "-1" is only text and comes back unchanged.
        QTest::newRow("COUNT=-1") << historyText({QStringLiteral("Negative001")}, QStringLiteral("\n"),
                                                 QStringLiteral("-1"))
                                         .toUtf8()
                                  << QByteArray("[SYSTEM]\nVIDEOID=-1\n") << QStringList() << 0 << QStringLiteral("-1");

        // UTF-16LE cut in the middle of a character: what stands before it is kept.
        QStringEncoder utf16(QStringConverter::Utf16LE);
        // The encoder writes no byte order mark by default, so it is put in front by hand. The X=
        // line comes last so that the cut falls in it and not in the id.
        const QByteArray wide = "\xFF\xFE" + QByteArray(utf16(historyText({QStringLiteral("Utf16Id0001")},
                                                                         QStringLiteral("\r\n"), QStringLiteral("1")) +
                                                              QStringLiteral("X=日本")));
        const QByteArray wideSettings =
            "\xFF\xFE" + QByteArray(utf16(QStringLiteral("[SYSTEM]\r\nVIDEOID=Utf16Id0001\r\nX=日本")));
        // Dropping one byte halves the last character: 本 is U+672C, stored as 2C 67, and only 2C
        // is left. The file then has an odd number of bytes.
        QTest::newRow("UTF-16LE cut in a character")
            << wide.chopped(1) << wideSettings.chopped(1) << QStringList{QStringLiteral("Utf16Id0001")} << 1
            << QStringLiteral("Utf16Id0001");
    }
    void programStartsAndSavesSoundFiles() {
        QFETCH(QByteArray, history);
        QFETCH(QByteArray, settings);
        QFETCH(QStringList, ids);
        QFETCH(int, count);
        QFETCH(QString, videoId);
        RunningProgram program;
        QVERIFY(program.copied());
        const QString historyPath = program.filePath(QStringLiteral("History.ini"));
        const QString settingsPath = program.filePath(QStringLiteral("Zembrin.ini"));
        QVERIFY(writeFile(historyPath, history));
        QVERIFY(writeFile(settingsPath, settings));

        int exitCode = 0;
        const QByteArray err = runClosingAtStart(program, &exitCode);
        QVERIFY2(exitCode == 0, err.constData());

        const ProfileFile h(historyPath);
        QCOMPARE(h.ErrorString(), QString());
        // The default of -1 differs from every expected count, so a COUNT missing from the saved
        // file cannot pass for 0.
        QCOMPARE(h.GetInt(u"SYSTEM", u"COUNT", -1), count);
        for (int i = 0; i < ids.size(); ++i)
            QCOMPARE(h.GetString(QStringLiteral("ITEM%1").arg(i), u"VIDEOID", QStringLiteral("(missing)")), ids[i]);
        const ProfileFile s(settingsPath);
        QCOMPARE(s.ErrorString(), QString());
        // An empty videoId still needs the key to be in the file: without it the default
        // "(missing)" would come back and fail the comparison.
        QCOMPARE(s.GetString(u"SYSTEM", u"VIDEOID", QStringLiteral("(missing)")), videoId);
        // A file that starts in UTF-16LE stays so, in whole characters.
        for (const QString &path : {historyPath, settingsPath}) {
            const QByteArray saved = readFile(path);
            // Both files are held against the first bytes of history, so a row must give history
            // and settings the same encoding.
            QCOMPARE(saved.startsWith("\xFF\xFE"), history.startsWith("\xFF\xFE"));
            // The mark and each UTF-16 unit take two bytes. If the odd byte of the cut row were
            // carried over, everything written after it would be shifted by one.
            if (saved.startsWith("\xFF\xFE")) QCOMPARE(saved.size() % 2, 0);
        }
    }

    void readOnlyFolderIsReportedAndNothingBreaks_data() {
        QTest::addColumn<bool>("filesThere");
        QTest::newRow("files there, not writable") << true;
        QTest::newRow("no files yet") << false;
    }
    // Run as an unprivileged user, since root writes through any permission.
    void readOnlyFolderIsReportedAndNothingBreaks() {
        QFETCH(bool, filesThere);
        // The skips stand before the copy is made. The full path found here is also what starts
        // the launcher further down.
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty()) QSKIP("setpriv(1) is not installed");
        if (::geteuid() != 0) QSKIP("needs root to run the program as another user");
        RunningProgram program;
        QVERIFY(program.copied());
        const QString dir = program.folder();
        // Owner rwx, all others r-x: the other user can enter the folder and read in it but cannot
        // create or replace a file there.
        QVERIFY(QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                               QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup));
        const QString exe = program.path();
        QVERIFY(QFile::setPermissions(exe, QFile::permissions(exe) | QFile::ReadOther | QFile::ExeOther));
        const QString historyPath = program.filePath(QStringLiteral("History.ini"));
        const QString settingsPath = program.filePath(QStringLiteral("Zembrin.ini"));
        const QByteArray history = historyText({QStringLiteral("ReadOnly001")}, QStringLiteral("\n"), QStringLiteral("1")).toUtf8();
        // The spaces and quotes are there for the byte comparison at the end: a rewrite that
        // tidied them would show.
        const QByteArray settings("[SYSTEM]\nVIDEOID = \"ReadOnly001\"\n");
        if (filesThere) {
            QVERIFY(writeFile(historyPath, history));
            QVERIFY(writeFile(settingsPath, settings));
            // Readable by the other user, so that loading can work and only saving fails.
            for (const QString &f : {historyPath, settingsPath})
                QVERIFY(QFile::setPermissions(f, QFile::permissions(f) | QFile::ReadOther));
        }

        // The X display's cookie, readable by the other user.
        const QString xauth = qEnvironmentVariable("XAUTHORITY");
        QTemporaryDir cookieDir;
        // This folder is also the program's HOME. With the same permissions as the program's
        // folder, the other user can read the cookie in it but cannot make .config there.
        QVERIFY(QFile::setPermissions(cookieDir.path(), QFile::permissions(dir)));
        const QString cookie = cookieDir.filePath(QStringLiteral("Xauthority"));
        if (!xauth.isEmpty()) {
            QVERIFY(QFile::copy(xauth, cookie));
            // QFile::copy takes over the source's permissions, and a cookie file is usually
            // readable by its owner alone.
            QVERIFY(QFile::setPermissions(cookie, QFile::ReadOwner | QFile::ReadOther));
            program.env.insert(QStringLiteral("XAUTHORITY"), cookie);
        }
        int exitCode = 0;
        // setpriv changes the user and group and drops the supplementary groups, which could still
        // give access. env then removes XDG_CONFIG_HOME, since an inherited value would move the
        // config folder away from HOME/.config, where the messages below expect it.
        const QByteArray err = runClosingAtStart(
            program, &exitCode,
            {setpriv, QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
             QStringLiteral("env"), QStringLiteral("-u"), QStringLiteral("XDG_CONFIG_HOME"),
             QStringLiteral("HOME=") + cookieDir.path()});

        // Failing to save is reported but is no reason for a failing exit code.
        QVERIFY2(exitCode == 0, err.constData());
        // Each failed save: one line with the path and the reason. A copy whose folder cannot
        // be written keeps its files in the user's config folder, which cannot be made here
        // either (HOME is not writable for that user).
        const QString text = QString::fromLocal8Bit(err);
        const QString configDir = cookieDir.path() + QStringLiteral("/.config/zembrin/");
        for (const QString &line : {QStringLiteral("Cannot save the play history to ") + configDir + QStringLiteral("History.ini"),
                                    QStringLiteral("Cannot save the settings to ") + configDir + QStringLiteral("Zembrin.ini")}) {
            // The path is escaped so that its dots match only dots. The \S after the dash makes a
            // line with an empty reason fail.
            const QRegularExpression withReason(QRegularExpression::escape(line) + QStringLiteral(" - \\S"));
            QVERIFY2(text.contains(withReason), err.constData());
        }
        // Without files at the start, none may appear beside the program; with them, both must
        // still be there and be the same byte for byte.
        QCOMPARE(QFile::exists(historyPath), filesThere);
        QCOMPARE(QFile::exists(settingsPath), filesThere);
        if (filesThere) {
            QCOMPARE(readFile(historyPath), history);
            QCOMPARE(readFile(settingsPath), settings);
        }
    }
};

// The windows belong to the started program, so the test process itself needs no GUI application
// object.
QTEST_GUILESS_MAIN(TestDamagedFiles)
#include "test_damagedfiles.moc"
