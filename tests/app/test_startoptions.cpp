// The command line: what each line asks for, and what the program prints and returns for the
// lines it answers without opening a window.
#include <QProcess>
#include <QTest>

#include "app/StartOptions.h"
#include "support/RunningProgram.h"

// Checks the command line at two levels. parse() calls ParseStartOptions() directly and compares
// the action, target and error it returns; programAnswers() starts the real program without a
// usable display and compares its exit code and both output streams. Each test takes its rows from
// the _data function of the same name. The declaration here lets the action enum travel through
// such a table, since addColumn() and QFETCH need a type known to Qt's meta-type system.
Q_DECLARE_METATYPE(StartOptions::Action)

class TestStartOptions : public QObject {
    Q_OBJECT
private slots:
    void parse_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<StartOptions::Action>("action");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("error");
        const auto run = StartOptions::Run, help = StartOptions::Help, version = StartOptions::Version,
                   error = StartOptions::Error;
        QTest::newRow("nothing") << QStringList{} << run << "" << "";
        QTest::newRow("an ID") << QStringList{"abcdefghijk"} << run << "abcdefghijk" << "";
        QTest::newRow("a URL") << QStringList{"https://www.youtube.com/watch?v=abcdefghijk"} << run
                               << "https://www.youtube.com/watch?v=abcdefghijk" << "";
        QTest::newRow("debug switch first") << QStringList{"-Q472", "abc"} << run << "abc" << "";
        QTest::newRow("debug switch last") << QStringList{"abc", "-Q472"} << run << "abc" << "";
        // The word after -platform belongs to that option. Were xcb taken as an argument, abc
        // would be a second target and the row would end in an error.
        QTest::newRow("Qt's platform option and its value") << QStringList{"-platform", "xcb", "abc"} << run << "abc" << "";
        // Without the -- this ID would be read as an option, and an unknown one is an error.
        QTest::newRow("an ID that starts with a dash, after --") << QStringList{"--", "-abcdefghij"} << run
                                                                   << "-abcdefghij" << "";
        QTest::newRow("a lone dash is an argument") << QStringList{"-"} << run << "-" << "";
        // Help wins over an ID given before it, and the target comes back empty although abc was
        // read first.
        QTest::newRow("--help") << QStringList{"abc", "--help"} << help << "" << "";
        QTest::newRow("-h") << QStringList{"-h"} << help << "" << "";
        QTest::newRow("--version") << QStringList{"-Q472", "--version"} << version << "" << "";
        QTest::newRow("unknown long option") << QStringList{"--fullscreen"} << error << ""
                                             << "unknown option \"--fullscreen\"";
        QTest::newRow("debug switch in the wrong case") << QStringList{"-q472"} << error << ""
                                                        << "unknown option \"-q472\"";
        QTest::newRow("two IDs") << QStringList{"abc", "def"} << error << ""
                                 << "only one video ID or URL may be given, not \"def\" as well";
        QTest::newRow("Qt option without its value") << QStringList{"-display"} << error << ""
                                                      << "option -display needs a value";
    }
    void parse() {
        QFETCH(QStringList, args);
        QFETCH(StartOptions::Action, action);
        QFETCH(QString, target);
        QFETCH(QString, error);
        // The parser expects a whole command line, so a program path goes in front; the row
        // without arguments shows that it is not taken for the target.
        const StartOptions o = ParseStartOptions(QStringList{QStringLiteral("/usr/bin/zembrin")} + args);
        QCOMPARE(o.action, action);
        QCOMPARE(o.target, target);
        QCOMPARE(o.error, error);
    }

    // Answered before any window, or when no display can be opened: one plain answer, never
    // Qt's abort. env: variables set ("NAME=value") or removed ("NAME="); DISPLAY and
    // WAYLAND_DISPLAY are removed first.
    void programAnswers_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("env");
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");
        // Fits the rows that leave both variables removed; a row that sets one needs its own text,
        // because the message quotes the value.
        const QByteArray noDisplay("zembrin: cannot open a display (DISPLAY not set, WAYLAND_DISPLAY not set); "
                                   "Zembrin needs a desktop session\n");
        // Only the start of the standard output is given in this column, so the help may go on
        // after its usage line.
        QTest::newRow("--help") << QStringList{"--help"} << QStringList{} << 0
                                << QByteArray("Usage: zembrin [-Q472] [ID or URL]\n") << QByteArray();
        QTest::newRow("--version") << QStringList{"--version"} << QStringList{} << 0
                                   << QByteArray("Zembrin 1.0.1.104\n") << QByteArray();
        // Exit code 2 marks a wrong command line, 1 a display that cannot be opened and 0 a
        // question answered. The valid -Q472 in front does not appear in the message.
        QTest::newRow("unknown option") << QStringList{"-Q472", "--bogus"} << QStringList{} << 2 << QByteArray()
                                        << QByteArray("zembrin: unknown option \"--bogus\"\n"
                                                      "Try 'zembrin --help' for more information.\n");
        QTest::newRow("an ID, no display") << QStringList{"abcdefghijk"} << QStringList{} << 1 << QByteArray()
                                           << noDisplay;
        // The empty value removes QT_QPA_PLATFORM, which leaves the choice of platform to Qt.
        QTest::newRow("no display, no platform named") << QStringList{} << QStringList{"QT_QPA_PLATFORM="} << 1
                                                       << QByteArray() << noDisplay;
        QTest::newRow("debug mode, no display") << QStringList{"-Q472"} << QStringList{} << 1 << QByteArray()
                                                << noDisplay;
        // The variable is set but nothing answers there, so the failure shows only when the
        // connection is tried.
        QTest::newRow("an X display nobody serves")
            << QStringList{"abcdefghijk"} << QStringList{"DISPLAY=:4711"} << 1 << QByteArray()
            << QByteArray("zembrin: cannot open a display (DISPLAY \":4711\", WAYLAND_DISPLAY not set); "
                          "Zembrin needs a desktop session\n");
        QTest::newRow("Wayland without a compositor")
            << QStringList{} << QStringList{"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=zembrin-nobody"} << 1
            << QByteArray()
            << QByteArray("zembrin: cannot open a display (DISPLAY not set, WAYLAND_DISPLAY \"zembrin-nobody\"); "
                          "Zembrin needs a desktop session\n");
    }
    void programAnswers() {
        QFETCH(QStringList, args);
        QFETCH(QStringList, env);
        QFETCH(int, code);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        RunningProgram program;
        // Removed before the row's settings are applied, or a row that sets DISPLAY or
        // WAYLAND_DISPLAY would lose it again.
        program.env.remove(QStringLiteral("DISPLAY"));
        program.env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        for (const QString &setting : env) {
            // Split at the first equals sign only: the value is everything after it, further
            // equals signs included. A row therefore cannot set a variable to an empty string, as
            // that means removal.
            const QString name = setting.section(QLatin1Char('='), 0, 0), value = setting.section(QLatin1Char('='), 1);
            if (value.isEmpty()) program.env.remove(name);
            else program.env.insert(name, value);
        }
        QVERIFY2(program.start(args), qPrintable(program.why()));
        QVERIFY2(program.waitForEnd(60000), qPrintable(program.why()));
        QProcess &p = program.process;
        QCOMPARE(p.exitCode(), code);
        const QByteArray stdOut = p.readAllStandardOutput(), stdErr = program.errorOutput();
        // The empty case is tested apart because every text starts with an empty one, so
        // startsWith() alone would let unexpected output pass.
        QVERIFY2(out.isEmpty() ? stdOut.isEmpty() : stdOut.startsWith(out), stdOut);
        // Compared whole, unlike the standard output: one additional line fails the row.
        QCOMPARE(stdErr, err);
        // Nothing was written beside the program.
        QVERIFY(!QFile::exists(program.filePath(QStringLiteral("Zembrin.ini"))));
    }
};

// Creates a QCoreApplication, which is enough for QProcess, so the test itself runs where there is
// no display.
QTEST_GUILESS_MAIN(TestStartOptions)
#include "test_startoptions.moc"
