// The program as the desktop sees it over a session bus of the test's own: the media-player
// interface through playerctl, the screen saver held off while a movie plays, a second start
// handing its argument over, and where a video stopped kept across a SIGKILL.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <memory>
#include <vector>

#include "platform/Profile.h"
#include "support/Clip.h"
#include "support/LocalService.h"
#include "support/PrivateBus.h"
#include "support/RunningProgram.h"
#include "support/TestFiles.h"
#include "support/XWindows.h"

namespace {
const QString kLong = QStringLiteral("LongVid0001");    // 200 s
const QString kShort = QStringLiteral("ShortVid001");   // 20 s
const QString kBroken = QStringLiteral("NoMovie0001");  // a title, but no movie

// A connection of the test's own to the private bus, closed however the test function ends, so
// the names it took do not outlive a failed check into the next function.
struct TestConnection {
    QString name;
    QDBusConnection bus;
    TestConnection(const QString &address, const QString &n) : name(n), bus(QDBusConnection::connectToBus(address, n)) {}
    ~TestConnection() { QDBusConnection::disconnectFromBus(name); }
};

// The screen saver as a desktop offers it, recording what it is asked.
class ScreenSaverStandIn : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    QStringList calls;
public slots:
    Q_SCRIPTABLE uint Inhibit(const QString &application, const QString &) {
        calls << QStringLiteral("Inhibit %1 %2").arg(++m_cookies).arg(application);
        return m_cookies;
    }
    Q_SCRIPTABLE void UnInhibit(uint cookie) { calls << QStringLiteral("UnInhibit %1").arg(cookie); }

private:
    uint m_cookies = 0;
};
// The desktop portal's Inhibit, as a sandboxed desktop offers it: each hold is a request object
// that the holder closes to give it back.
class PortalRequestStandIn : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")
public:
    PortalRequestStandIn(QStringList &calls, const QString &path) : m_calls(calls), m_path(path) {}
public slots:
    Q_SCRIPTABLE void Close() { m_calls << QStringLiteral("Close ") + m_path; }

private:
    QStringList &m_calls;
    QString m_path;
};

class PortalStandIn : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Inhibit")
public:
    explicit PortalStandIn(QDBusConnection bus) : m_bus(bus) {}
    QStringList calls;
public slots:
    Q_SCRIPTABLE QDBusObjectPath Inhibit(const QString &window, uint flags, const QVariantMap &options) {
        const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/hold%1").arg(m_requests.size() + 1);
        m_requests.push_back(std::make_unique<PortalRequestStandIn>(calls, path));
        m_bus.registerObject(path, m_requests.back().get(), QDBusConnection::ExportScriptableSlots);
        calls << QStringLiteral("Inhibit '%1' %2 %3 -> %4")
                     .arg(window)
                     .arg(flags)
                     .arg(options.value(QStringLiteral("reason")).toString(), path);
        return QDBusObjectPath(path);
    }

private:
    QDBusConnection m_bus;
    std::vector<std::unique_ptr<PortalRequestStandIn>> m_requests;
};

// The signals a desktop's player panel listens for, as they arrive.
class SignalLog : public QObject {
    Q_OBJECT
public:
    QStringList statuses;  // PlaybackStatus as told
    QStringList titles;    // xesam:title of each Metadata told
    QList<double> volumes;
    QList<qlonglong> seeks;  // Seeked, microseconds
public slots:
    void changed(const QString &interface, const QVariantMap &properties, const QStringList &) {
        if (interface != QLatin1String("org.mpris.MediaPlayer2.Player")) return;
        if (properties.contains(QStringLiteral("PlaybackStatus")))
            statuses << properties.value(QStringLiteral("PlaybackStatus")).toString();
        if (properties.contains(QStringLiteral("Metadata"))) {
            const QVariantMap metadata =
                qdbus_cast<QVariantMap>(properties.value(QStringLiteral("Metadata")).value<QDBusArgument>());
            titles << metadata.value(QStringLiteral("xesam:title")).toString();
        }
        if (properties.contains(QStringLiteral("Volume"))) volumes << properties.value(QStringLiteral("Volume")).toDouble();
    }
    void seeked(qlonglong us) { seeks << us; }
};
}  // namespace

class TestDesktopBus : public QObject {
    Q_OBJECT
    QTemporaryDir m_catalog;
    std::unique_ptr<LocalService> m_service;
    std::unique_ptr<PrivateBus> m_bus;

    // The desktop tools' environment: our bus.
    QProcessEnvironment env() const { return m_bus->on(QProcessEnvironment::systemEnvironment()); }
    // The program against the service, on our bus.
    void prepare(RunningProgram &program) const {
        program.setOrigins(m_service->origin(), m_service->origin());
        program.env = m_bus->on(program.env);
    }
    // playerctl against our player on the private bus; its output without the line end.
    QString playerctl(const QStringList &args) {
        QProcess p;
        p.setProcessEnvironment(env());
        p.setWorkingDirectory(m_catalog.path());  // nothing there is named like an ID
        p.start(QStringLiteral("playerctl"), QStringList{QStringLiteral("-p"), QStringLiteral("zembrin")} + args);
        if (!p.waitForFinished(20000)) return QStringLiteral("<hung>");
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    double playedTo() { return playerctl({QStringLiteral("position")}).toDouble(); }
    // Starts the copy on id and waits until the desktop sees it playing; a failure is the test's.
    void startPlaying(RunningProgram &program, const QString &id) {
        prepare(program);
        QVERIFY2(program.start({id}), qPrintable(program.why()));
        QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("status")}), QStringLiteral("Playing"), 60000);
    }
    // Where the top-level window wid (decimal) stands among the root's children, bottom first;
    // -1 when it is not there.
    static int stackPosition(const QString &wid) {
        const QByteArray hex = "0x" + QByteArray::number(wid.toULongLong(), 16) + ' ';
        const QList<QByteArray> lines =
            runTool(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")}).split('\n');
        QList<QByteArray> children;
        for (const QByteArray &line : lines)
            if (line.trimmed().startsWith("0x")) children << line.trimmed();
        // xwininfo lists the top of the stack first.
        for (int i = 0; i < children.size(); ++i)
            if (children[i].startsWith(hex)) return int(children.size() - 1 - i);
        return -1;
    }
    // POSITION of the history section that holds id, -1 when none.
    static int savedPosition(const QString &history, const QString &id) {
        ProfileFile f(history);
        for (int i = 0; i < 50; ++i) {
            const QString section = QStringLiteral("ITEM%1").arg(i);
            if (f.GetString(section, u"VIDEOID") == id) {
                bool ok = false;
                const int p = f.GetString(section, u"POSITION").toInt(&ok);
                return ok ? p : -1;
            }
        }
        return -1;
    }

private slots:
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) QSKIP("No X display: the program needs one.");
        for (const char *tool : {"playerctl", "dbus-daemon", "ffmpeg", "xdotool"})
            QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(), tool);
        // Small and slow-moving, so they encode quickly and play cheaply.
        QVERIFY(MakeClip(m_catalog.filePath(kLong + QStringLiteral(".mp4")), 200, QStringLiteral("64x48")));
        QVERIFY(MakeClip(m_catalog.filePath(kShort + QStringLiteral(".mp4")), 20, QStringLiteral("64x48")));
        QVERIFY(LocalService::writeTitle(m_catalog.path(), kLong, QStringLiteral("長い動画")));
        QVERIFY(LocalService::writeTitle(m_catalog.path(), kShort, QStringLiteral("短い")));
        QVERIFY(LocalService::writeTitle(m_catalog.path(), kBroken, QStringLiteral("壊れた")));
        m_service = std::make_unique<LocalService>(m_catalog.path());
        QVERIFY2(m_service->isRunning(), qPrintable(m_service->errorString()));
        m_bus = std::make_unique<PrivateBus>();
        QVERIFY2(!m_bus->address.isEmpty(), "dbus-daemon did not start");
    }
    void cleanupTestCase() {
        m_service.reset();
        m_bus.reset();
    }

    void playerControlsScreenSaverAndHandOver() {
        TestConnection connection(m_bus->address, QStringLiteral("test"));
        QDBusConnection &bus = connection.bus;
        QVERIFY(bus.isConnected());
        ScreenSaverStandIn saver;
        QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &saver,
                                   QDBusConnection::ExportScriptableSlots));
        QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));

        RunningProgram program;
        prepare(program);
        QVERIFY2(program.start({kLong}), qPrintable(program.why()));

        // The command line's ID plays, and the desktop sees it.
        QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("status")}), QStringLiteral("Playing"), 60000);
        QTRY_COMPARE_WITH_TIMEOUT(saver.calls, QStringList{QStringLiteral("Inhibit 1 Zembrin")}, 20000);
        QCOMPARE(playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:title")}), QStringLiteral("長い動画"));
        QCOMPARE(playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:url")}),
                 m_service->origin() + QStringLiteral("/watch?v=") + kLong);
        const QString track = playerctl({QStringLiteral("metadata"), QStringLiteral("mpris:trackid")});
        // playerctl prints an object path quoted.
        QCOMPARE(track, QStringLiteral("'/com/kestwick/Zembrin/track/") + kLong + QLatin1Char('\''));
        const double length = playerctl({QStringLiteral("metadata"), QStringLiteral("mpris:length")}).toDouble();
        QVERIFY2(qAbs(length - 200e6) < 1e6, qPrintable(QString::number(length)));
        QCOMPARE(bus.interface()->isServiceRegistered(QStringLiteral("org.mpris.MediaPlayer2.zembrin")).value(), true);

        // A seek, then pause and play again: the screen saver follows.
        playerctl({QStringLiteral("position"), QStringLiteral("100")});
        QTRY_VERIFY_WITH_TIMEOUT(playedTo() >= 100 && playedTo() < 110, 20000);
        playerctl({QStringLiteral("play-pause")});
        QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("status")}), QStringLiteral("Paused"), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(saver.calls.value(1), QStringLiteral("UnInhibit 1"), 20000);
        // The pause saved where it stopped.
        const QString history = program.filePath(QStringLiteral("History.ini"));
        QTRY_VERIFY_WITH_TIMEOUT(savedPosition(history, kLong) >= 100, 10000);
        playerctl({QStringLiteral("play-pause")});
        QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("status")}), QStringLiteral("Playing"), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(saver.calls.value(2), QStringLiteral("Inhibit 2 Zembrin"), 20000);

        // The Player's volume.
        playerctl({QStringLiteral("volume"), QStringLiteral("0.4")});
        QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("volume")}).toDouble(), 0.4, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(ProfileFile(program.filePath(QStringLiteral("Zembrin.ini"))).GetString(u"SYSTEM", u"VOLUME"),
                 QStringLiteral("40"), 20000);

        // The speed, set by the desktop: within MinimumRate..MaximumRate taken, else refused.
        const auto rateProperty = [&bus](const QString &name) {
            QDBusMessage get = QDBusMessage::createMethodCall(QStringLiteral("org.mpris.MediaPlayer2.zembrin"),
                                                              QStringLiteral("/org/mpris/MediaPlayer2"),
                                                              QStringLiteral("org.freedesktop.DBus.Properties"),
                                                              QStringLiteral("Get"));
            get << QStringLiteral("org.mpris.MediaPlayer2.Player") << name;
            return bus.call(get).arguments().value(0).value<QDBusVariant>().variant().toDouble();
        };
        const auto setRate = [&bus](double rate) {
            QDBusMessage set = QDBusMessage::createMethodCall(QStringLiteral("org.mpris.MediaPlayer2.zembrin"),
                                                              QStringLiteral("/org/mpris/MediaPlayer2"),
                                                              QStringLiteral("org.freedesktop.DBus.Properties"),
                                                              QStringLiteral("Set"));
            set << QStringLiteral("org.mpris.MediaPlayer2.Player") << QStringLiteral("Rate")
                << QVariant::fromValue(QDBusVariant(rate));
            bus.call(set);
        };
        QCOMPARE(rateProperty(QStringLiteral("MinimumRate")), 0.25);
        QCOMPARE(rateProperty(QStringLiteral("MaximumRate")), 2.0);
        QCOMPARE(rateProperty(QStringLiteral("Rate")), 1.0);
        setRate(1.5);
        QTRY_COMPARE_WITH_TIMEOUT(rateProperty(QStringLiteral("Rate")), 1.5, 20000);
        for (double refused : {0.0, 0.1, 2.5, -1.0}) setRate(refused);
        QCOMPARE(rateProperty(QStringLiteral("Rate")), 1.5);
        setRate(1);
        QTRY_COMPARE_WITH_TIMEOUT(rateProperty(QStringLiteral("Rate")), 1.0, 20000);

        // Raise: the main window comes up over the Player. (Without a window manager the X
        // server keeps the stacking order itself; focus needs a manager's time stamps.)
        const QString main = windowIds(QStringLiteral("Zembrin")).value(0);
        const QString player = windowIds(QStringLiteral("Player")).value(0);
        QVERIFY(!main.isEmpty() && !player.isEmpty());
        xdo({QStringLiteral("windowraise"), player});
        QTRY_VERIFY_WITH_TIMEOUT(stackPosition(player) > stackPosition(main), 10000);
        QProcess raise;
        raise.setProcessEnvironment(env());
        raise.start(QStringLiteral("dbus-send"), {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                                                  QStringLiteral("--dest=org.mpris.MediaPlayer2.zembrin"),
                                                  QStringLiteral("/org/mpris/MediaPlayer2"),
                                                  QStringLiteral("org.mpris.MediaPlayer2.Raise")});
        QVERIFY(raise.waitForFinished(20000));
        QCOMPARE(raise.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(stackPosition(main) > stackPosition(player), 10000);

        // OpenUri loads as Load does; a movie that fails lets the screen saver go.
        playerctl({QStringLiteral("open"), kBroken});
        QTRY_COMPARE_WITH_TIMEOUT(saver.calls.value(3), QStringLiteral("UnInhibit 2"), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("status")}), QStringLiteral("Stopped"), 30000);
        QCOMPARE(saver.calls.size(), 4);

        // A second start hands its ID to this one, whose main window comes to the front, and ends.
        xdo({QStringLiteral("windowraise"), player});
        QTRY_VERIFY_WITH_TIMEOUT(stackPosition(player) > stackPosition(main), 10000);
        QProcess second;
        QVERIFY2(program.startAnother(second, {kShort}), qPrintable(program.why()));
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 30000);
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:title")}),
                                  QStringLiteral("短い"), 60000);
        QTRY_COMPARE_WITH_TIMEOUT(saver.calls.value(4), QStringLiteral("Inhibit 3 Zembrin"), 30000);
        QCOMPARE(windowIds(QStringLiteral("Zembrin"), false).size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(stackPosition(main) > stackPosition(player), 10000);

        // Leaving gives the screen saver back, and the volume is kept as the Player keeps it.
        QVERIFY2(program.end(), qPrintable(program.why()));
        QTRY_COMPARE_WITH_TIMEOUT(saver.calls.value(5), QStringLiteral("UnInhibit 3"), 10000);
        QCOMPARE(saver.calls.size(), 6);
        QCOMPARE(ProfileFile(program.filePath(QStringLiteral("Zembrin.ini"))).GetString(u"SYSTEM", u"VOLUME"),
                 QStringLiteral("40"));
    }

    // Without the screen saver's own interface, the hold goes through the desktop portal: the
    // session kept from going idle while a movie plays, given back on pause and at the end.
    void portalHoldsOffIdleWhilePlaying() {
        TestConnection connection(m_bus->address, QStringLiteral("portal"));
        QDBusConnection &bus = connection.bus;
        QVERIFY(bus.isConnected());
        QVERIFY(!bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.ScreenSaver")).value());
        PortalStandIn portal(bus);
        QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                   QDBusConnection::ExportScriptableSlots));
        QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
        const QString hold1 = QStringLiteral("/org/freedesktop/portal/desktop/request/hold1");
        const QString hold2 = QStringLiteral("/org/freedesktop/portal/desktop/request/hold2");

        RunningProgram program;
        startPlaying(program, kLong);
        if (QTest::currentTestFailed()) return;
        // 8: the session going idle.
        QTRY_COMPARE_WITH_TIMEOUT(portal.calls, QStringList{QStringLiteral("Inhibit '' 8 Playing a video -> ") + hold1},
                                  20000);
        playerctl({QStringLiteral("pause")});
        QTRY_COMPARE_WITH_TIMEOUT(portal.calls.value(1), QStringLiteral("Close ") + hold1, 20000);
        playerctl({QStringLiteral("play")});
        QTRY_COMPARE_WITH_TIMEOUT(portal.calls.value(2), QStringLiteral("Inhibit '' 8 Playing a video -> ") + hold2,
                                  20000);
        // A round trip to the program, so the portal's answer, sent before it, has reached it.
        QCOMPARE(playerctl({QStringLiteral("status")}), QStringLiteral("Playing"));
        QVERIFY2(program.end(), qPrintable(program.why()));
        QTRY_COMPARE_WITH_TIMEOUT(portal.calls.value(3), QStringLiteral("Close ") + hold2, 10000);
        QCOMPARE(portal.calls.size(), 4);
    }

    // A desktop's player panel is told what changes rather than asking: the status, the title
    // and the volume as signals, and every jump of the time (a seek from the desktop, the loop
    // going round) as Seeked.
    void desktopIsToldWhatChanges() {
        TestConnection connection(m_bus->address, QStringLiteral("listener"));
        QDBusConnection &bus = connection.bus;
        QVERIFY(bus.isConnected());
        SignalLog log;
        const QString path = QStringLiteral("/org/mpris/MediaPlayer2");
        QVERIFY(bus.connect(QString(), path, QStringLiteral("org.freedesktop.DBus.Properties"),
                            QStringLiteral("PropertiesChanged"), &log,
                            SLOT(changed(QString, QVariantMap, QStringList))));
        QVERIFY(bus.connect(QString(), path, QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("Seeked"),
                            &log, SLOT(seeked(qlonglong))));

        RunningProgram program;
        startPlaying(program, kShort);
        if (QTest::currentTestFailed()) return;
        QTRY_COMPARE_WITH_TIMEOUT(log.statuses.value(log.statuses.size() - 1), QStringLiteral("Playing"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(log.titles.contains(QStringLiteral("短い")), 20000);
        playerctl({QStringLiteral("pause")});
        QTRY_COMPARE_WITH_TIMEOUT(log.statuses.value(log.statuses.size() - 1), QStringLiteral("Paused"), 20000);
        playerctl({QStringLiteral("volume"), QStringLiteral("0.3")});
        QTRY_VERIFY_WITH_TIMEOUT(!log.volumes.isEmpty() && qAbs(log.volumes.last() - 0.3) < 0.005, 20000);
        // Near the end of the 20 s movie, playing on: the seek, then the loop back to the start.
        playerctl({QStringLiteral("position"), QStringLiteral("17")});
        QTRY_VERIFY_WITH_TIMEOUT(log.seeks.contains(17000000), 20000);
        const qsizetype seekAt = log.seeks.indexOf(17000000);
        playerctl({QStringLiteral("play")});
        QTRY_COMPARE_WITH_TIMEOUT(log.statuses.value(log.statuses.size() - 1), QStringLiteral("Playing"), 20000);
        const auto loopedBack = [&log, seekAt] {
            for (qsizetype i = seekAt + 1; i < log.seeks.size(); ++i)
                if (log.seeks[i] < 3000000) return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(loopedBack(), 30000);
        QVERIFY2(program.end(), qPrintable(program.why()));
    }

    // Playing on, with no pause, seek or exit to save it, where it stands is written every few
    // seconds: after 15 s of play the file is at most 10 s behind.
    void savesAsItPlays() {
        RunningProgram program;
        const QString history = program.filePath(QStringLiteral("History.ini"));
        startPlaying(program, kLong);
        if (QTest::currentTestFailed()) return;
        QTRY_VERIFY_WITH_TIMEOUT(playedTo() >= 15, 60000);
        const int saved = savedPosition(history, kLong);
        const double now = playedTo();
        QCOMPARE(playerctl({QStringLiteral("status")}), QStringLiteral("Playing"));
        QVERIFY2(saved >= 0 && now - saved <= 10, qPrintable(QStringLiteral("%1 saved at %2").arg(saved).arg(now)));
        QVERIFY2(program.end(), qPrintable(program.why()));
    }

    // Another video loaded over a paused one keeps the paused one's place, moved since the pause.
    void switchingKeepsThePlace() {
        RunningProgram program;
        const QString history = program.filePath(QStringLiteral("History.ini"));
        startPlaying(program, kLong);
        if (QTest::currentTestFailed()) return;
        playerctl({QStringLiteral("pause")});
        QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("status")}), QStringLiteral("Paused"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(savedPosition(history, kLong) >= 0, 10000);
        // Paused, a seek saves nothing by itself; only the switch can keep 150.
        playerctl({QStringLiteral("position"), QStringLiteral("150")});
        QTRY_VERIFY_WITH_TIMEOUT(playedTo() >= 150, 20000);
        QVERIFY(savedPosition(history, kLong) < 150);
        playerctl({QStringLiteral("open"), kShort});
        QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:title")}),
                                  QStringLiteral("短い"), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(savedPosition(history, kLong) >= 150, 10000);
        QVERIFY(savedPosition(history, kLong) < 160);
        QVERIFY2(program.end(), qPrintable(program.why()));
    }

    // Killed mid-movie, it starts again where it stopped, to within the 5 s between saves.
    void resumesAfterSigkill() {
        RunningProgram program;
        const QString history = program.filePath(QStringLiteral("History.ini"));
        startPlaying(program, kLong);
        if (QTest::currentTestFailed()) return;
        playerctl({QStringLiteral("position"), QStringLiteral("120")});
        QTRY_VERIFY_WITH_TIMEOUT(savedPosition(history, kLong) >= 120, 30000);
        const int saved = savedPosition(history, kLong);
        program.process.kill();
        QVERIFY(program.process.waitForFinished(20000));

        // The same copy again, beside the files the killed one left.
        startPlaying(program, kLong);
        if (QTest::currentTestFailed()) return;
        QTRY_VERIFY_WITH_TIMEOUT(playedTo() >= saved, 20000);
        QVERIFY2(playedTo() < saved + 15, qPrintable(QString::number(playedTo())));
        QVERIFY2(program.end(), qPrintable(program.why()));
    }

    // A position that does not apply starts at 0, and nothing else in the file is lost.
    void startsAtZero_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QByteArray>("saved");
        QTest::newRow("short movie") << kShort << QByteArray("12");
        QTest::newRow("text") << kLong << QByteArray("abc");
        QTest::newRow("negative") << kLong << QByteArray("-50");
        QTest::newRow("past the end") << kLong << QByteArray("5000");
        QTest::newRow("another video's") << kLong << QByteArray("60\nPOSITIONID=SomeOther01");
    }
    void startsAtZero() {
        QFETCH(QString, id);
        QFETCH(QByteArray, saved);
        RunningProgram program;
        const QString history = program.filePath(QStringLiteral("History.ini"));
        const QByteArray other = "[ITEM1]\nVIDEOID=Other000001\nTITLE=other\nPOSITION=42\nPOSITIONID=Other000001\n";
        QByteArray text = "[SYSTEM]\nCOUNT=2\n[ITEM0]\nVIDEOID=" + id.toUtf8() + "\nTITLE=t\nPOSITION=" + saved;
        if (!saved.contains("POSITIONID")) text += "\nPOSITIONID=" + id.toUtf8();
        QVERIFY(writeFile(history, text + "\n" + other));

        startPlaying(program, id);
        if (QTest::currentTestFailed()) return;
        QTRY_VERIFY_WITH_TIMEOUT(playedTo() > 0, 20000);
        QVERIFY2(playedTo() < 8, qPrintable(QString::number(playedTo())));
        QVERIFY2(program.end(), qPrintable(program.why()));
        QVERIFY2(readFile(history).endsWith(other), readFile(history));
        QCOMPARE(ProfileFile(history).GetString(u"ITEM0", u"TITLE"), QStringLiteral("t"));
    }
};

QTEST_MAIN(TestDesktopBus)
#include "test_desktopbus.moc"
