// Runs the real program under a real window manager (mutter, GNOME's) on an X display of its
// own and reads what the manager makes of each window: its type, its owner and the actions
// it offers in the title bar (_NET_WM_ALLOWED_ACTIONS). X11 only: it speaks to the X server.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

#include "res/Resource.h"
#include "res/Templates.h"
#include "support/PrivateDisplay.h"
#include "support/RunningProgram.h"
#include "support/XWindows.h"

namespace {
// The first visible window of that title other than `except`; waits up to 20 s.
QString waitForWindow(const QString &title, const QString &except = QString(), int tries = 100) {
    for (int i = 0; i < tries; ++i) {
        for (const QString &id : windowIds(title, false))
            if (id != except) return id;
        QTest::qWait(200);
    }
    return {};
}
}  // namespace

class TestWindowKinds : public QObject {
    Q_OBJECT
    PrivateDisplay m_display;
    QProcess m_bus, m_mutter;
    QTemporaryDir m_portable;
    RunningProgram m_program;
    QString m_main;

    // One property as xprop prints it after "NAME = " (or after "# " for a window id).
    QString windowProperty(const QString &wid, const QString &name) const {
        const QString line = QString::fromUtf8(runTool(QStringLiteral("xprop"), {QStringLiteral("-id"), wid, name})).trimmed();
        const int eq = line.indexOf(QStringLiteral(" = "));
        if (eq >= 0) return line.mid(eq + 3);
        const int hash = line.indexOf(QStringLiteral("# "));
        return hash >= 0 ? line.mid(hash + 2) : QString();
    }

private slots:
    void initTestCase() {
        for (const char *tool : {"mutter", "dbus-daemon", "xprop", "xdotool"})
            QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(), tool);
        // A display of our own: a window manager must not reach the other tests' windows.
        QVERIFY2(m_display.isRunning(), qPrintable(m_display.errorString()));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZEMBRIN_NO_AUDIO"), QStringLiteral("1"));

        // mutter wants a session bus and a runtime folder of its own. Neither it nor the bus
        // writes to our output: a helper left holding it would keep ctest waiting.
        const QString runtime = m_portable.filePath(QStringLiteral("runtime"));
        QVERIFY(QDir().mkpath(runtime));
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_bus.setStandardErrorFile(QProcess::nullDevice());
        m_bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                    QStringLiteral("--print-address=1")});
        QVERIFY(m_bus.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(m_bus.canReadLine(), 20000);
        QProcessEnvironment wmEnv = env;
        wmEnv.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        wmEnv.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromLatin1(m_bus.readLine()).trimmed());
        m_mutter.setProcessEnvironment(wmEnv);
        m_mutter.setStandardOutputFile(QProcess::nullDevice());
        m_mutter.setStandardErrorFile(m_portable.filePath(QStringLiteral("mutter.log")));
        m_mutter.start(QStringLiteral("mutter"), {QStringLiteral("--x11"), QStringLiteral("--replace"), QStringLiteral("--sm-disable")});
        QVERIFY(m_mutter.waitForStarted());
        // The manager is up once it has announced itself on the root window.
        bool managed = false;
        for (int i = 0; i < 600 && !managed; ++i) {
            managed = runTool(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                          .contains("window id");
            if (!managed) QTest::qWait(100);
        }
        QFile log(m_portable.filePath(QStringLiteral("mutter.log")));
        QVERIFY2(managed, qPrintable(QStringLiteral("mutter did not start: ") +
                                     (log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString())));

        m_program.workingDirectory = m_program.folder();
        QVERIFY2(m_program.startWithWindows({}, false), qPrintable(m_program.why()));
        m_main = m_program.main;
    }

    void cleanupTestCase() {
        if (m_program.process.state() != QProcess::NotRunning) m_program.end(SIGTERM, 10000);
        for (QProcess *p : {&m_mutter, &m_bus}) {
            if (p->state() == QProcess::NotRunning) continue;
            p->terminate();
            if (!p->waitForFinished(10000)) p->kill();
            p->waitForFinished(5000);
        }
    }

    void windowKinds_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("opener");  // what the user does to show the window
        QTest::addColumn<bool>("dialog");     // a dialog owned by the main window, else an application window
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<QStringList>("withheld");
        const QString min = QStringLiteral("_NET_WM_ACTION_MINIMIZE");
        const QString maxH = QStringLiteral("_NET_WM_ACTION_MAXIMIZE_HORZ");
        const QString maxV = QStringLiteral("_NET_WM_ACTION_MAXIMIZE_VERT");
        const QString resize = QStringLiteral("_NET_WM_ACTION_RESIZE");
        const QString close = QStringLiteral("_NET_WM_ACTION_CLOSE");
        QTest::newRow("main window") << QStringLiteral("Zembrin") << QString() << false << QStringList{min, close}
                                     << QStringList{maxH, maxV, resize};
        QTest::newRow("Player") << QStringLiteral("Player") << QString() << false
                                << QStringList{min, maxH, maxV, resize, close} << QStringList{};
        QTest::newRow("message box") << QStringLiteral("Zembrin") << QStringLiteral("Load, nothing typed") << true
                                     << QStringList{close} << QStringList{min, maxH, maxV};
        QTest::newRow("About box") << QStringLiteral("バージョン情報 Zembrin") << QStringLiteral("context menu") << true
                                   << QStringList{close} << QStringList{min, maxH, maxV, resize};
        // Last: it is shown over the main window.
        QTest::newRow("history window") << QStringLiteral("再生履歴") << QStringLiteral("history button") << false
                                        << QStringList{close} << QStringList{min, maxH, maxV, resize};
    }

    void windowKinds() {
        QFETCH(QString, title);
        QFETCH(QString, opener);
        QFETCH(bool, dialog);
        QFETCH(QStringList, offered);
        QFETCH(QStringList, withheld);

        // The Player may lie over the main window, and a click there would land on it: the
        // main window comes to the front first. A click lost all the same is tried again.
        const auto clickOnMain = [&](int control) {
            for (int attempt = 0; attempt < 3; ++attempt) {
                xdo({QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_main});
                clickControl(m_main, ControlPanelTemplate(), control);
                if (!waitForWindow(title, m_main, 25).isEmpty()) break;
            }
        };
        if (opener == QStringLiteral("history button")) {
            clickOnMain(IDC_HISTORY);
        } else if (opener == QStringLiteral("Load, nothing typed")) {
            clickOnMain(IDC_LOAD);
        } else if (opener == QStringLiteral("context menu")) {
            // A right click beside the link opens the window menu; A is the About item's key. A
            // key that came before the menu was up is lost: try again (no Esc, which would end
            // the program when no menu is open).
            for (int attempt = 0; attempt < 3 && waitForWindow(title, m_main, 1).isEmpty(); ++attempt) {
                xdo({QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_main});
                clickAt(m_main, QPoint(3, 3), QStringLiteral("3"));
                QTest::qWait(500);
                xdo({QStringLiteral("key"), QStringLiteral("a")});
                if (!waitForWindow(title, m_main, 25).isEmpty()) break;
            }
        }
        const bool isMain = title == QStringLiteral("Zembrin") && opener.isEmpty();
        const QString window = isMain ? m_main : waitForWindow(title, m_main);
        QVERIFY2(!window.isEmpty(), qPrintable(title + QStringLiteral(" did not appear")));

        // The manager sets the allowed actions once it has taken the window on.
        QString actions;
        QTRY_VERIFY_WITH_TIMEOUT(!(actions = windowProperty(window, QStringLiteral("_NET_WM_ALLOWED_ACTIONS"))).isEmpty(),
                                 10000);
        const QStringList allowed = actions.split(QStringLiteral(", "));
        for (const QString &a : offered) QVERIFY2(allowed.contains(a), qPrintable(a + QStringLiteral(" missing: ") + actions));
        for (const QString &a : withheld) QVERIFY2(!allowed.contains(a), qPrintable(a + QStringLiteral(" offered: ") + actions));

        const QString type = windowProperty(window, QStringLiteral("_NET_WM_WINDOW_TYPE"));
        const QString owner = windowProperty(window, QStringLiteral("WM_TRANSIENT_FOR"));
        if (dialog) {
            QCOMPARE(type.section(QStringLiteral(", "), 0, 0), QStringLiteral("_NET_WM_WINDOW_TYPE_DIALOG"));
            QCOMPARE(owner.toULongLong(nullptr, 0), m_main.toULongLong());
            // Done with it: Esc closes both kinds of dialog.
            xdo({QStringLiteral("key"), QStringLiteral("Escape")});
            QTRY_VERIFY_WITH_TIMEOUT(!windowIds(title, false).contains(window), 10000);
        } else {
            QCOMPARE(type, QStringLiteral("_NET_WM_WINDOW_TYPE_NORMAL"));
            QVERIFY2(owner.isEmpty(), qPrintable(QStringLiteral("owned by ") + owner));
        }
    }
};

QTEST_MAIN(TestWindowKinds)
#include "test_windowkinds.moc"
