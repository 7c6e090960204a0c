// SIGTERM to the real program in the states a shutdown can find it in: it closes through the
// main window's close box, so both files are saved, and ends with code 0.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

#include "platform/DialogTemplate.h"
#include "res/Templates.h"
#include "support/LocalService.h"

namespace {
const QString kId = QStringLiteral("SlowVideo01");

QByteArray run(const QString &program, const QStringList &args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(20000);
    return p.readAllStandardOutput();
}

// The visible windows of that name; with wait, up to 15 s until one appears.
QStringList windowIds(const QString &name, bool wait = true) {
    QStringList args{QStringLiteral("15"), QStringLiteral("xdotool"), QStringLiteral("search")};
    if (wait) args << QStringLiteral("--sync");
    args << QStringLiteral("--onlyvisible") << QStringLiteral("--name") << QStringLiteral("^%1$").arg(name);
    return QString::fromLatin1(run(QStringLiteral("timeout"), args)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void xdo(const QStringList &args) { run(QStringLiteral("xdotool"), args); }

void clickAt(const QString &wid, QPoint at, const QString &button = QStringLiteral("1")) {
    xdo({QStringLiteral("mousemove"), QStringLiteral("--window"), wid, QString::number(at.x()), QString::number(at.y())});
    xdo({QStringLiteral("click"), button});
}

// Clicks a control of the control panel inside the main window `wid`.
void clickPanelControl(const QString &wid, int id) {
    const DialogTemplate &panel = ControlPanelTemplate();
    const DialogUnits u = DialogUnitsOf(TemplateFont(panel));
    const QPoint origin(u.toX(panel.rect.x()), u.toY(panel.rect.y()));
    for (const ControlTemplate &c : panel.controls)
        if (c.id == id) clickAt(wid, origin + u.toPixels(c.rect).center());
}

// Whether some loopback connection to port is open (the program's feed request).
bool connectedTo(quint16 port) {
    QFile tcp(QStringLiteral("/proc/net/tcp"));
    if (!tcp.open(QIODevice::ReadOnly)) return false;
    const QByteArray remote = ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray &line : tcp.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() > 3 && f[2].endsWith(remote) && f[3] == "01") return true;
    }
    return false;
}

QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

class TestShutdown : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) QSKIP("No X display: the program needs one.");
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(), "xdotool");
    }

    void sigtermClosesThroughTheCloseBox_data() {
        QTest::addColumn<QString>("state");
        QTest::newRow("main window idle") << QStringLiteral("idle");
        QTest::newRow("history window open") << QStringLiteral("history");
        QTest::newRow("message box open") << QStringLiteral("message");
        QTest::newRow("About box open") << QStringLiteral("about");
        QTest::newRow("Load waiting on a slow feed") << QStringLiteral("load");
    }
    void sigtermClosesThroughTheCloseBox() {
        QFETCH(QString, state);
        QTemporaryDir catalog, portable;
        QVERIFY(LocalService::writeTitle(catalog.path(), kId, QStringLiteral("遅い")));
        LocalService service(catalog.path(), QStringLiteral("slow"));
        QVERIFY2(service.isRunning(), qPrintable(service.errorString()));

        // Both files in forms a save rewrites, so a save shows.
        const QString exe = portable.filePath(QStringLiteral("zembrin"));
        const QString settings = portable.filePath(QStringLiteral("Zembrin.ini"));
        const QString history = portable.filePath(QStringLiteral("History.ini"));
        QVERIFY(QFile::copy(QStringLiteral(ZEMBRIN_BIN), exe));
        {
            QFile f(settings);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[SYSTEM]\nVIDEOID = \"StoredId001\"\n");
            QFile h(history);
            QVERIFY(h.open(QIODevice::WriteOnly));
            h.write("[SYSTEM]\nCOUNT=2\n[ITEM0]\nVIDEOID=Hist0000001\nTITLE=t0\n");
        }

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZEMBRIN_FEED_ORIGIN"), service.origin());
        env.insert(QStringLiteral("ZEMBRIN_PLAYER_ORIGIN"), service.origin());
        env.insert(QStringLiteral("ZEMBRIN_NO_AUDIO"), QStringLiteral("1"));
        env.remove(QStringLiteral("ZEMBRIN_CLOSE_AT_START"));
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(QDir::tempPath());
        program.start(exe, {});
        QVERIFY(program.waitForStarted());
        const QString main = windowIds(QStringLiteral("Zembrin")).value(0);
        QVERIFY2(!main.isEmpty(), "the main window did not appear");

        if (state == QLatin1String("history")) {
            clickPanelControl(main, 1007);
            QVERIFY2(!windowIds(QStringLiteral("再生履歴")).isEmpty(), "the history window did not appear");
        } else if (state == QLatin1String("message")) {
            // Load with an empty box: the format message.
            clickPanelControl(main, 1000);
            xdo({QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")});
            clickPanelControl(main, 1001);
            QTRY_COMPARE_WITH_TIMEOUT(windowIds(QStringLiteral("Zembrin"), false).size(), 2, 15000);
        } else if (state == QLatin1String("about")) {
            // The window menu's last item.
            clickAt(main, QPoint(3, 3), QStringLiteral("3"));
            xdo({QStringLiteral("key"), QStringLiteral("Up"), QStringLiteral("Return")});
            QVERIFY2(!windowIds(QStringLiteral("バージョン情報 Zembrin")).isEmpty(), "the About box did not appear");
        } else if (state == QLatin1String("load")) {
            clickPanelControl(main, 1000);
            xdo({QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")});
            xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("10"), kId});
            clickPanelControl(main, 1001);
            QTRY_VERIFY_WITH_TIMEOUT(connectedTo(service.port()), 15000);
        }

        QCOMPARE(::kill(program.processId(), SIGTERM), 0);
        // A lookup would run for 30 s, and a modal window would wait for ever.
        QVERIFY2(program.waitForFinished(20000), "SIGTERM did not end the program");
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);

        QCOMPARE(readFile(settings), QByteArray("[SYSTEM]\nVIDEOID=StoredId001\n"));
        QCOMPARE(readFile(history), QByteArray("[SYSTEM]\nCOUNT=2\n[ITEM0]\nVIDEOID=Hist0000001\nTITLE=t0\n"
                                               "[ITEM1]\nVIDEOID=\nTITLE=\n"));
        if (state == QLatin1String("load")) {
            // The request was cut short: the service saw it end with part of the entry sent.
            QVERIFY(service.waitForRequests(1, 10000));
            QVERIFY2(service.requestLines().first().startsWith(QStringLiteral("GET /feeds/api/videos/") + kId),
                     qPrintable(service.requestLines().first()));
        }
    }
};

QTEST_MAIN(TestShutdown)
#include "test_shutdown.moc"
