// The queue as the desktop's player panel sees it, on a session bus of the test's own: Next and
// Previous through playerctl, CanGoNext / CanGoPrevious as they change, and the track list read,
// played and told over D-Bus. The queue is the main window's, filled from the local service's
// catalog; the media-player interface is the program's own, started as the program starts it.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <memory>

#include "app/OutsideRequests.h"
#include "app/ZembrinDlg.h"
#include "desktop/Mpris.h"
#include "platform/AppContext.h"
#include "player/MovieEngine.h"
#include "player/PlayerDlg.h"
#include "res/Resource.h"
#include "support/Clip.h"
#include "support/LocalService.h"
#include "support/PanelFixture.h"
#include "support/PrivateBus.h"
#include "support/TestFiles.h"

namespace {
// IDs with '-' and '_', which an object path cannot hold as they are.
const QString kFirst = QStringLiteral("Trk-First_1"), kHidden = QStringLiteral("HiddenVid01"),
              kSecond = QStringLiteral("TrkSecond02"), kThird = QStringLiteral("TrkThird-03");
// Their tracks, written out: which of the ID's entries it is after the ID, the rest escaped.
const QString kFirstTrack = QStringLiteral("/com/kestwick/Zembrin/queue/Trk_2dFirst_5f1_0");
const QString kHiddenTrack = QStringLiteral("/com/kestwick/Zembrin/queue/HiddenVid01_0");
const QString kSecondTrack = QStringLiteral("/com/kestwick/Zembrin/queue/TrkSecond02_0");
const QString kThirdTrack = QStringLiteral("/com/kestwick/Zembrin/queue/TrkThird_2d03_0");
const QString kThirdAgainTrack = QStringLiteral("/com/kestwick/Zembrin/queue/TrkThird_2d03_1");
const QString kNoTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");
const QString kName = QStringLiteral("org.mpris.MediaPlayer2.zembrin");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kTrackList = QStringLiteral("org.mpris.MediaPlayer2.TrackList");

// The bus is the process's session bus from Qt's first look at it (the accessibility bridge
// looks while the application object is made), so it starts before that, in initMain.
PrivateBus *g_bus = nullptr;

QStringList pathsOf(const QList<QDBusObjectPath> &paths) {
    QStringList out;
    for (const QDBusObjectPath &p : paths) out << p.path();
    return out;
}

QStringList pathsOf(const QVariant &v) {
    if (v.userType() == qMetaTypeId<QDBusArgument>()) return pathsOf(qdbus_cast<QList<QDBusObjectPath>>(v.value<QDBusArgument>()));
    return pathsOf(v.value<QList<QDBusObjectPath>>());
}

// What a player panel is told, as it arrives.
class SignalLog : public QObject {
    Q_OBJECT
public:
    QList<bool> canGoNext, canGoPrevious;  // each value told, in order
    int tracksChanged = 0;                  // TrackList's PropertiesChanged naming Tracks
    QList<QStringList> replaced;            // TrackListReplaced's tracks
public slots:
    void changed(const QString &interface, const QVariantMap &properties, const QStringList &invalidated) {
        if (interface == kPlayer) {
            if (properties.contains(QStringLiteral("CanGoNext"))) canGoNext << properties.value(QStringLiteral("CanGoNext")).toBool();
            if (properties.contains(QStringLiteral("CanGoPrevious")))
                canGoPrevious << properties.value(QStringLiteral("CanGoPrevious")).toBool();
        }
        if (interface == kTrackList && invalidated.contains(QStringLiteral("Tracks"))) ++tracksChanged;
    }
    void trackListReplaced(const QList<QDBusObjectPath> &tracks, const QDBusObjectPath &) { replaced << pathsOf(tracks); }
};

// The main window with its queue, and the media-player interface on it as the program makes it.
struct Main {
    QTemporaryDir own;
    CZembrinDlg dlg;
    std::unique_ptr<OutsideRequests> outside;
    std::unique_ptr<Mpris> mpris;
    bool started = false;
    Main() {
        GetAppContext().CurrentDir = own.path();
        dlg.Create();
        outside = std::make_unique<OutsideRequests>(dlg);
        mpris = std::make_unique<Mpris>(*outside);
        started = mpris->Start();
    }
    ~Main() {
        mpris.reset();
        if (dlg.IsCreated()) dlg.DestroyWindow();
    }
    CQueueDlg &queue() { return dlg.m_queueDlg; }
    void load(const QString &text) {
        dlg.m_controlDlg.Item<QLineEdit>(IDC_VIDEOID)->setText(text);
        QTest::mouseClick(dlg.m_controlDlg.Item<QPushButton>(IDC_LOAD), Qt::LeftButton);
    }
    bool read() { return QTest::qWaitFor([this] { return !queue().Reading(); }, 20000); }
    MovieEngine &engine() { return PanelParts::engine(dlg.m_controlDlg); }
    QString requested() { return engine().RequestedUrl(); }
};
}  // namespace

class TestTrackList : public QObject {
    Q_OBJECT

    QTemporaryDir m_catalog;
    std::unique_ptr<LocalService> m_service;
    std::unique_ptr<QDBusConnection> m_client;  // the test's own connection: a desktop's panel

    // A call from the panel, the event loop running meanwhile so the program can answer.
    QDBusMessage call(const QString &interface, const QString &method, const QVariantList &args = {}) {
        QDBusMessage m = QDBusMessage::createMethodCall(kName, kPath, interface, method);
        m.setArguments(args);
        QDBusPendingCall pending = m_client->asyncCall(m, 20000);
        if (!QTest::qWaitFor([&pending] { return pending.isFinished(); }, 25000)) return QDBusMessage();
        return pending.reply();
    }
    QVariant property(const QString &interface, const QString &name) {
        return call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"), {interface, name})
            .arguments()
            .value(0)
            .value<QDBusVariant>()
            .variant();
    }
    QStringList tracks() { return pathsOf(property(kTrackList, QStringLiteral("Tracks"))); }
    void goTo(const QString &track) { call(kTrackList, QStringLiteral("GoTo"), {QVariant::fromValue(QDBusObjectPath(track))}); }
    // playerctl on the test's bus, the event loop running while it waits for the program.
    QString playerctl(const QStringList &args) {
        QProcess p;
        p.setProcessEnvironment(g_bus->on(QProcessEnvironment::systemEnvironment()));
        p.start(QStringLiteral("playerctl"), QStringList{QStringLiteral("-p"), QStringLiteral("zembrin")} + args);
        if (!QTest::qWaitFor([&p] { return p.state() == QProcess::NotRunning; }, 20000)) {
            p.kill();
            p.waitForFinished();
            return QStringLiteral("<hung>");
        }
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    QString playingTrack() { return playerctl({QStringLiteral("metadata"), QStringLiteral("mpris:trackid")}); }
    static QString quoted(const QString &path) { return QLatin1Char('\'') + path + QLatin1Char('\''); }
    void listen(SignalLog &log) {
        QVERIFY(m_client->connect(QString(), kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                  QStringLiteral("PropertiesChanged"), &log,
                                  SLOT(changed(QString, QVariantMap, QStringList))));
        QVERIFY(m_client->connect(QString(), kPath, kTrackList, QStringLiteral("TrackListReplaced"), &log,
                                  SLOT(trackListReplaced(QList<QDBusObjectPath>, QDBusObjectPath))));
    }

public:
    static void initMain() {
        static PrivateBus bus;
        g_bus = &bus;
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address.toUtf8());
    }

private slots:
    void initTestCase() {
        QVERIFY2(g_bus && !g_bus->address.isEmpty(), "dbus-daemon did not start");
        QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("playerctl")).isEmpty());
        // Long enough that none ends while a test plays it.
        QVERIFY(MakeClip(m_catalog.filePath(kFirst + QStringLiteral(".mp4")), 300, QStringLiteral("64x48")));
        for (const QString &id : {kSecond, kThird})
            QVERIFY(QFile::copy(m_catalog.filePath(kFirst + ".mp4"), m_catalog.filePath(id + ".mp4")));
        QVERIFY(LocalService::writeTitle(m_catalog.path(), kFirst, QStringLiteral("一曲目")));
        QVERIFY(LocalService::writeTitle(m_catalog.path(), kSecond, QStringLiteral("二曲目")));
        QVERIFY(LocalService::writeTitle(m_catalog.path(), kThird, QStringLiteral("三曲目")));
        QVERIFY(writeFile(m_catalog.filePath(kFirst + ".length"), "300\n"));
        QVERIFY(writeFile(m_catalog.filePath("PLtracks.list"),
                          (kFirst + "\n" + kHidden + " private\n" + kSecond + "\n" + kThird + "\n").toUtf8()));
        QVERIFY(writeFile(m_catalog.filePath("PLother.list"), (kThird + "\n" + kFirst + "\n" + kThird + "\n").toUtf8()));
        m_service = std::make_unique<LocalService>(m_catalog.path());
        QVERIFY2(m_service->isRunning(), qPrintable(m_service->errorString()));
        m_service->useAsOrigins();
        m_client = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(g_bus->address, QStringLiteral("panel")));
        QVERIFY(m_client->isConnected());
    }
    void cleanupTestCase() {
        m_client.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("panel"));
        m_service.reset();
    }

    // With no queue there is nothing to go to; a list's Load gives the neighbours of the entry
    // playing, past one that cannot play, and playerctl next / previous play them.
    void nextAndPreviousFollowTheQueue() {
        Main m;
        QVERIFY(m.started);
        SignalLog log;
        listen(log);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(property(kPlayer, QStringLiteral("CanGoNext")).toBool(), false);
        QCOMPARE(property(kPlayer, QStringLiteral("CanGoPrevious")).toBool(), false);
        playerctl({QStringLiteral("next")});
        // A round trip: a Next from before it has been acted on.
        QCOMPARE(property(kPlayer, QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));
        QCOMPARE(m.requested(), QString());

        m.load("https://www.youtube.com/watch?v=" + kSecond + "&list=PLtracks&index=3");
        QVERIFY(m.read());
        QTRY_COMPARE_WITH_TIMEOUT(m.requested(), MovieUrl(kSecond), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(playingTrack(), quoted(kSecondTrack), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!log.canGoNext.isEmpty() && log.canGoNext.last(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!log.canGoPrevious.isEmpty() && log.canGoPrevious.last(), 20000);
        QCOMPARE(property(kPlayer, QStringLiteral("CanGoNext")).toBool(), true);
        QCOMPARE(property(kPlayer, QStringLiteral("CanGoPrevious")).toBool(), true);

        // To the last entry: nothing after it.
        playerctl({QStringLiteral("next")});
        QTRY_COMPARE_WITH_TIMEOUT(m.requested(), MovieUrl(kThird), 20000);
        QCOMPARE(m.queue().Queue().Current(), 3);
        QTRY_VERIFY_WITH_TIMEOUT(!log.canGoNext.last(), 20000);
        QCOMPARE(property(kPlayer, QStringLiteral("CanGoNext")).toBool(), false);
        QTRY_COMPARE_WITH_TIMEOUT(playingTrack(), quoted(kThirdTrack), 60000);
        playerctl({QStringLiteral("next")});
        QCOMPARE(property(kPlayer, QStringLiteral("CanGoNext")).toBool(), false);
        QCOMPARE(m.queue().Queue().Current(), 3);

        // Back twice: over the private entry to the first, with nothing before it.
        playerctl({QStringLiteral("previous")});
        QTRY_COMPARE_WITH_TIMEOUT(m.requested(), MovieUrl(kSecond), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(log.canGoNext.last(), 20000);
        playerctl({QStringLiteral("previous")});
        QTRY_COMPARE_WITH_TIMEOUT(m.requested(), MovieUrl(kFirst), 20000);
        QCOMPARE(m.queue().Queue().Current(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!log.canGoPrevious.last(), 20000);
        QCOMPARE(property(kPlayer, QStringLiteral("CanGoPrevious")).toBool(), false);

        // Playing on past the end of the movie is the next entry, as a seek there.
        QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("status")}), QStringLiteral("Playing"), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(m.engine().State().duration > 0, 20000);
        playerctl({QStringLiteral("position"), QStringLiteral("1000+")});
        QTRY_COMPARE_WITH_TIMEOUT(m.requested(), MovieUrl(kSecond), 20000);
        QCOMPARE(m.queue().Queue().Current(), 2);

        // A video loaded by itself, the queue standing by: its own track, not an entry's.
        m.load(kThird);
        QTRY_COMPARE_WITH_TIMEOUT(m.requested(), MovieUrl(kThird), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(playingTrack(), quoted(QStringLiteral("/com/kestwick/Zembrin/track/TrkThird_2d03")), 60000);
    }

    // The track list: the queue's entries as tracks, their metadata, GoTo, and the panel told
    // when the entries change or another list opens.
    void theTrackListOverTheBus() {
        Main m;
        QVERIFY(m.started);
        SignalLog log;
        listen(log);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(property(kRoot, QStringLiteral("HasTrackList")).toBool(), true);
        QCOMPARE(property(kTrackList, QStringLiteral("CanEditTracks")).toBool(), false);
        QCOMPARE(tracks(), QStringList());

        m.load(QStringLiteral("https://www.youtube.com/playlist?list=PLtracks"));
        QVERIFY(m.read());
        const QStringList all{kFirstTrack, kHiddenTrack, kSecondTrack, kThirdTrack};
        QTRY_VERIFY_WITH_TIMEOUT(!log.replaced.isEmpty() && log.replaced.last() == all, 20000);
        QVERIFY(log.tracksChanged > 0);
        QCOMPARE(tracks(), all);
        QTRY_COMPARE_WITH_TIMEOUT(m.requested(), MovieUrl(kFirst), 20000);

        // Each known track's metadata, in the order asked; an unknown one left out.
        const QDBusMessage reply =
            call(kTrackList, QStringLiteral("GetTracksMetadata"),
                 {QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(kThirdTrack), QDBusObjectPath(kHiddenTrack),
                                                             QDBusObjectPath(QStringLiteral("/com/kestwick/Zembrin/queue/Nothing0001_0")),
                                                             QDBusObjectPath(kFirstTrack)})});
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        QCOMPARE(reply.signature(), QStringLiteral("aa{sv}"));
        const QList<QVariantMap> metadata = qdbus_cast<QList<QVariantMap>>(reply.arguments().value(0).value<QDBusArgument>());
        QCOMPARE(metadata.size(), 3);
        const QString watch = m_service->origin() + QStringLiteral("/watch?v=");
        const auto trackOf = [](const QVariantMap &map) { return map.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(); };
        QCOMPARE(trackOf(metadata[0]), kThirdTrack);
        QCOMPARE(metadata[0].value(QStringLiteral("xesam:title")).toString(), QStringLiteral("三曲目"));
        QCOMPARE(metadata[0].value(QStringLiteral("xesam:url")).toString(), watch + kThird);
        QVERIFY(!metadata[0].contains(QStringLiteral("mpris:length")));  // the list did not say
        QCOMPARE(trackOf(metadata[1]), kHiddenTrack);
        QCOMPARE(metadata[1].value(QStringLiteral("xesam:title")).toString(), QStringLiteral("（非公開）") + kHidden);
        QCOMPARE(trackOf(metadata[2]), kFirstTrack);
        QCOMPARE(metadata[2].value(QStringLiteral("xesam:title")).toString(), QStringLiteral("一曲目"));
        QCOMPARE(metadata[2].value(QStringLiteral("xesam:url")).toString(), watch + kFirst);
        QCOMPARE(metadata[2].value(QStringLiteral("mpris:length")).toLongLong(), 300000000LL);

        // GoTo plays the named entry; one that cannot play, or is not in the queue, does nothing.
        goTo(kThirdTrack);
        QTRY_COMPARE_WITH_TIMEOUT(m.requested(), MovieUrl(kThird), 20000);
        QCOMPARE(m.queue().Queue().Current(), 3);
        QTRY_COMPARE_WITH_TIMEOUT(playingTrack(), quoted(kThirdTrack), 60000);
        for (const QString &refused : {kHiddenTrack, QStringLiteral("/com/kestwick/Zembrin/queue/Nothing0001_0"), kNoTrack}) {
            goTo(refused);
            QCOMPARE(property(kPlayer, QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));
            QCOMPARE(m.queue().Queue().Current(), 3);
            QCOMPARE(m.requested(), MovieUrl(kThird));
        }

        // On the last entry nothing comes next, until an entry stands after it: the playing one
        // moved up in the window. The tracks keep their paths in their new order.
        QTRY_VERIFY_WITH_TIMEOUT(!log.canGoNext.isEmpty() && !log.canGoNext.last(), 20000);
        QCOMPARE(property(kPlayer, QStringLiteral("CanGoNext")).toBool(), false);
        QTreeWidget *rows = m.queue().m_listCtrl;
        rows->setCurrentItem(rows->topLevelItem(3));
        QTest::keyClick(rows, Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(m.queue().Queue().Current(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(log.canGoNext.last(), 20000);
        QCOMPARE(property(kPlayer, QStringLiteral("CanGoNext")).toBool(), true);
        const QStringList moved{kFirstTrack, kHiddenTrack, kThirdTrack, kSecondTrack};
        QTRY_COMPARE_WITH_TIMEOUT(log.replaced.last(), moved, 20000);
        QCOMPARE(tracks(), moved);
        QCOMPARE(playingTrack(), quoted(kThirdTrack));

        // The desktop cannot edit the queue.
        const QDBusMessage add = call(kTrackList, QStringLiteral("AddTrack"),
                                      {watch + kSecond, QVariant::fromValue(QDBusObjectPath(kFirstTrack)), false});
        QCOMPARE(add.type(), QDBusMessage::ErrorMessage);
        QCOMPARE(add.errorName(), QStringLiteral("org.freedesktop.DBus.Error.NotSupported"));
        const QDBusMessage remove = call(kTrackList, QStringLiteral("RemoveTrack"), {QVariant::fromValue(QDBusObjectPath(kFirstTrack))});
        QCOMPARE(remove.errorName(), QStringLiteral("org.freedesktop.DBus.Error.NotSupported"));
        QCOMPARE(tracks(), moved);

        // Another list replaces the track list; a video listed twice is two tracks.
        const int before = log.tracksChanged;
        m.load(QStringLiteral("https://www.youtube.com/playlist?list=PLother"));
        QVERIFY(m.read());
        const QStringList other{kThirdTrack, kFirstTrack, kThirdAgainTrack};
        QTRY_COMPARE_WITH_TIMEOUT(log.replaced.last(), other, 20000);
        QVERIFY(log.tracksChanged > before);
        QCOMPARE(tracks(), other);
        goTo(kThirdAgainTrack);
        QTRY_COMPARE_WITH_TIMEOUT(m.queue().Queue().Current(), 2, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(playingTrack(), quoted(kThirdAgainTrack), 60000);
    }
};

QTEST_MAIN(TestTrackList)
#include "test_tracklist.moc"
