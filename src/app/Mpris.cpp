/*
 * Publishes the Player on the session bus and keeps the desktop informed of it. Start() exports
 * the object, takes a bus name and connects the engine's signals. From then on onStateChanged()
 * announces properties that differ from the m_sent copies, and onTimePos() compares reported times
 * with the clock to detect seeks. Commands arrive through the adaptors, which call back into this
 * class.
 */
#include "app/Mpris.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QTimer>
#include <unistd.h>

#include "app/MprisPlayer.h"
#include "app/MprisRoot.h"
#include "app/OutsideRequests.h"
#include "app/ZembrinDlg.h"
#include "history/CharacterReferences.h"
#include "player/Shockwaveflash1.h"
#include "res/Endpoints.h"

namespace {
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
constexpr double kSeekJump = 1.5;  // seconds off the expected time that count as a seek

// An object-path element may hold only [A-Za-z0-9_]: anything else becomes _XX.
QString pathElement(const QString &id) {
    QString out;
    for (QChar c : id) {
        // "a-b" becomes "a_2db". The underscore is escaped too, as "_5f", since it introduces the
        // escapes.
        if (c.isLetterOrNumber() && c.unicode() < 128) out += c;
        else out += QStringLiteral("_%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
    }
    return out;
}
}  // namespace

Mpris::Mpris(CZembrinDlg &main, QObject *parent) : QObject(parent), m_main(main) {}

Mpris::~Mpris() {
    // An empty name means Start() was not run or failed, and a failed Start() leaves nothing
    // registered.
    if (m_serviceName.isEmpty()) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(m_serviceName);
    bus.unregisterObject(kPath);
}

bool Mpris::Start() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    // The adaptors must exist before registerObject(), which exports those it finds as children of
    // the object. As a child, m_player is also deleted by Qt together with this object.
    new MprisRoot(this);
    m_player = new MprisPlayer(this);
    if (!bus.registerObject(kPath, this)) return false;
    m_serviceName = QStringLiteral("org.mpris.MediaPlayer2.zembrin");
    // Only one Zembrin runs per session, unless the bus went away and came back in between.
    if (!bus.registerService(m_serviceName)) {
        // The process id makes the second name unique, as in ".instance1234" for process 1234.
        m_serviceName += QStringLiteral(".instance%1").arg(::getpid());
        if (!bus.registerService(m_serviceName)) {
            // Clearing the name makes the destructor do nothing, so the object is withdrawn here.
            m_serviceName.clear();
            bus.unregisterObject(kPath);
            return false;
        }
    }
    // Connected once, to the engine present now; without one, no later change is followed.
    // m_player is already set, which both slots rely on.
    if (MovieEngine *e = Engine()) {
        connect(e, &MovieEngine::stateChanged, this, &Mpris::onStateChanged);
        connect(e, &MovieEngine::pictureChanged, this, &Mpris::onStateChanged);
        connect(e, &MovieEngine::soundChanged, this, &Mpris::onStateChanged);
        connect(e, &MovieEngine::timePosChanged, this, &Mpris::onTimePos);
    }
    // m_sentStatus is still empty, so this first call announces at least the status.
    onStateChanged();
    return true;
}

MovieEngine *Mpris::Engine() const {
    // Looked up on each call and null while the player window has no Flash object, so callers test
    // it.
    CShockwaveflash1 *flash = m_main.m_controlDlg.m_playerDlg.Flash();
    return flash ? &flash->Engine() : nullptr;
}

QString Mpris::PlaybackStatus() const {
    MovieEngine *e = Engine();
    if (!e || !e->HasVideo()) return QStringLiteral("Stopped");
    return e->Playing() ? QStringLiteral("Playing") : QStringLiteral("Paused");
}

QDBusObjectPath Mpris::TrackId() const {
    const QString id = m_main.m_controlDlg.m_strCurrentId;
    MovieEngine *e = Engine();
    // NoTrack is the path the MPRIS standard reserves for "no current track".
    if (!e || !e->HasVideo() || id.isEmpty()) return QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
    return QDBusObjectPath(QStringLiteral("/com/kestwick/Zembrin/track/") + pathElement(id));
}

QVariantMap Mpris::Metadata() const {
    QVariantMap m;
    m.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(TrackId()));
    MovieEngine *e = Engine();
    const QString id = m_main.m_controlDlg.m_strCurrentId;
    if (!e || !e->HasVideo() || id.isEmpty()) return m;
    const HistoryList &items = m_main.m_controlDlg.m_historyDlg.m_items;
    const int i = items.IndexOf(id);
    // A video that is not in the history has no title here; its id is shown instead.
    const QString title = i >= 0 ? DecodeCharacterReferences(items.at(i).Title) : QString();
    m.insert(QStringLiteral("xesam:title"), title.isEmpty() ? id : title);
    m.insert(QStringLiteral("xesam:url"), PlayerOrigin() + QStringLiteral("/watch?v=") + id);
    // MPRIS counts in microseconds: 12.5 seconds become 12500000. An unknown length is left out
    // rather than sent as 0.
    if (e->State().duration > 0)
        m.insert(QStringLiteral("mpris:length"), qlonglong(e->State().duration * 1e6));
    return m;
}

void Mpris::SeekTo(double seconds) {
    MovieEngine *e = Engine();
    if (!e) return;
    e->SeekTo(seconds);
    // The engine reports the new time shortly; the desktop is told at once.
    m_lastPos = seconds;
    // Together with m_lastPos this moves the expected position to the target, so the engine's next
    // report is not taken for another jump and Seeked is not sent twice.
    m_sinceLastPos.start();
    emit m_player->Seeked(qlonglong(seconds * 1e6));
}

void Mpris::Open(const QString &target) {
    // Answer the bus first: a Load waits on the title lookup.
    QTimer::singleShot(0, &m_main, [this, target] { LoadFromOutside(m_main, target); });
}

void Mpris::Raise() { BringToFront(&m_main); }

void Mpris::Quit() {
    // Deferred to the event loop so that the D-Bus call can be answered before the window closes.
    QTimer::singleShot(0, &m_main, [this] { m_main.close(); });
}

// Each assignment inside an insert records the value as sent while adding it to the message. The
// position is not among them: clients ask for it, and only jumps are signalled, through Seeked.
void Mpris::onStateChanged() {
    QVariantMap changed;
    const QString status = PlaybackStatus();
    if (status != m_sentStatus) changed.insert(QStringLiteral("PlaybackStatus"), m_sentStatus = status);
    const QVariantMap metadata = Metadata();
    if (metadata != m_sentMetadata) changed.insert(QStringLiteral("Metadata"), m_sentMetadata = metadata);
    const double volume = m_player->Volume();
    if (volume != m_sentVolume) changed.insert(QStringLiteral("Volume"), m_sentVolume = volume);
    if (!changed.isEmpty()) sendChanged(kPlayerInterface, changed);
}

void Mpris::onTimePos(double seconds) {
    MovieEngine *e = Engine();
    if (!e || seconds < 0) return;
    // With the last report at 10 s and 0.5 s gone by, 10.5 is expected: a report of 10.6 is plain
    // playback, one of 40 is a seek. While paused the expected time stands still, and the first
    // report has nothing to be compared with.
    const double expected =
        m_lastPos < 0 ? seconds : m_lastPos + (e->State().paused ? 0.0 : m_sinceLastPos.elapsed() / 1000.0);
    const bool jumped = m_lastPos >= 0 && qAbs(seconds - expected) > kSeekJump;
    // Each report becomes the new reference, so small differences between the two clocks do not
    // add up to a false seek.
    m_lastPos = seconds;
    m_sinceLastPos.start();
    if (jumped) emit m_player->Seeked(qlonglong(seconds * 1e6));
}

void Mpris::sendChanged(const QString &interface, const QVariantMap &changed) {
    // Qt's adaptors do not emit PropertiesChanged by themselves, so the signal is built by hand.
    QDBusMessage signal = QDBusMessage::createSignal(kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    // The last argument lists properties changed without a value; there are none, as the new
    // values are sent along.
    signal << interface << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}
