#include "desktop/Mpris.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QHash>
#include <QTimer>
#include <unistd.h>

#include "desktop/DesktopHost.h"
#include "desktop/MprisRoot.h"
#include "player/MovieEngine.h"
#include "res/Endpoints.h"
#include "res/ProgramIds.h"
#include "video/ListPages.h"
#include "video/QueueDlg.h"

namespace {
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kTrackListInterface = QStringLiteral("org.mpris.MediaPlayer2.TrackList");
const QString kNoTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");
constexpr double kSeekJump = 1.5;  // seconds off the expected time that count as a seek
constexpr double kUs = 1e6;

// An object-path element may hold only [A-Za-z0-9_]: anything else becomes _XX.
QString pathElement(const QString &id) {
    QString out;
    for (QChar c : id) {
        if (c.isLetterOrNumber() && c.unicode() < 128) out += c;
        else out += QStringLiteral("_%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
    }
    return out;
}

// Each entry's track: its ID and which of that ID's entries it is, so removing or moving
// another entry leaves it the same path, and a video listed twice has two.
QDBusObjectPath queueTrack(const QString &id, int occurrence) {
    return QDBusObjectPath(BusPath() + QStringLiteral("/queue/") + pathElement(id) + QLatin1Char('_') +
                           QString::number(occurrence));
}

QList<QDBusObjectPath> queueTracks(const PlayQueue &queue) {
    QList<QDBusObjectPath> tracks;
    QHash<QString, int> seen;
    for (const QueueEntry &e : queue.Entries()) tracks << queueTrack(e.id, seen[e.id]++);
    return tracks;
}

// Entry i's track alone: the Player asks for it at every change of its state.
QDBusObjectPath queueTrack(const PlayQueue &queue, int i) {
    const QString &id = queue.Entries()[i].id;
    int before = 0;
    for (int j = 0; j < i; ++j) before += queue.Entries()[j].id == id ? 1 : 0;
    return queueTrack(id, before);
}
}  // namespace

Mpris::Mpris(DesktopHost &host, QObject *parent) : QObject(parent), m_host(host) {}

Mpris::~Mpris() {
    // Empty unless Start() got a name, so a failed start leaves nothing to undo here.
    if (m_serviceName.isEmpty()) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(m_serviceName);
    bus.unregisterObject(kPath);
}

bool Mpris::Start() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    qDBusRegisterMetaType<QList<QVariantMap>>();
    new MprisRoot(this, m_host);
    m_player = new MprisPlayer(this, *this);
    m_trackList = new MprisTrackList(this, *this);
    if (!bus.registerObject(kPath, this)) return false;
    m_serviceName = QStringLiteral("org.mpris.MediaPlayer2.zembrin");
    // Only one Zembrin runs per session, unless the bus went away and came back in between.
    if (!bus.registerService(m_serviceName)) {
        m_serviceName += QStringLiteral(".instance%1").arg(::getpid());
        if (!bus.registerService(m_serviceName)) {
            m_serviceName.clear();
            bus.unregisterObject(kPath);
            return false;
        }
    }
    if (MovieEngine *e = m_host.Engine()) {
        connect(e, &MovieEngine::stateChanged, this, &Mpris::onStateChanged);
        connect(e, &MovieEngine::pictureChanged, this, &Mpris::onStateChanged);
        connect(e, &MovieEngine::soundChanged, this, &Mpris::onStateChanged);
        connect(e, &MovieEngine::timePosChanged, this, &Mpris::onTimePos);
    }
    if (CQueueDlg *q = m_host.Queue()) {
        connect(q, &CQueueDlg::entriesChanged, this, &Mpris::onQueueChanged);
        connect(q, &CQueueDlg::currentChanged, this, &Mpris::onQueueChanged);
    }
    m_sentTracks = Tracks();
    onStateChanged();
    return true;
}

QString Mpris::PlaybackStatus() const {
    MovieEngine *e = m_host.Engine();
    if (!e || !e->HasVideo()) return QStringLiteral("Stopped");
    return e->Playing() ? QStringLiteral("Playing") : QStringLiteral("Paused");
}

int Mpris::playingEntry() const {
    const CQueueDlg *q = m_host.Queue();
    const MovieEngine *e = m_host.Engine();
    if (!q || !e || !e->HasVideo()) return -1;
    const int i = q->Queue().Current();
    return i >= 0 && i < q->Queue().size() && q->Queue().Entries()[i].id == m_host.CurrentId() ? i : -1;
}

QDBusObjectPath Mpris::trackId() const {
    const QString id = m_host.CurrentId();
    MovieEngine *e = m_host.Engine();
    if (!e || !e->HasVideo() || id.isEmpty()) return QDBusObjectPath(kNoTrack);
    // A queue entry is the track list's track; a video loaded by itself has a track of its own.
    if (const int i = playingEntry(); i >= 0) return queueTrack(m_host.Queue()->Queue(), i);
    return QDBusObjectPath(BusPath() + QStringLiteral("/track/") + pathElement(id));
}

QVariantMap Mpris::Metadata() const {
    QVariantMap m;
    m.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(trackId()));
    MovieEngine *e = m_host.Engine();
    const QString id = m_host.CurrentId();
    if (!e || !e->HasVideo() || id.isEmpty()) return m;
    const QString title = m_host.Title(id);
    m.insert(QStringLiteral("xesam:title"), title.isEmpty() ? id : title);
    m.insert(QStringLiteral("xesam:url"), PlayerOrigin() + QStringLiteral("/watch?v=") + id);
    // Left out until the duration is known; after that the map differs from the one sent, and
    // onStateChanged() sends it whole. 212.5 s goes out as 212500000.
    if (e->State().duration > 0)
        m.insert(QStringLiteral("mpris:length"), qlonglong(e->State().duration * kUs));
    return m;
}

double Mpris::Volume() const {
    MovieEngine *e = m_host.Engine();
    return e ? e->State().volume / 100.0 : 0.0;
}

void Mpris::SetVolume(double volume) {
    // The Player's own range; the bar and the saved VOLUME follow.
    if (MovieEngine *e = m_host.Engine()) e->SetVolume(qBound(0.0, volume, 1.0) * 100.0);
}

qlonglong Mpris::Position() const {
    MovieEngine *e = m_host.Engine();
    const double t = e ? e->State().timePos : -1;
    return t > 0 ? qlonglong(t * kUs) : 0;
}

void Mpris::SetPaused(bool paused) {
    if (MovieEngine *e = m_host.Engine()) e->SetPaused(paused);
}

void Mpris::PlayPause() {
    if (MovieEngine *e = m_host.Engine()) e->SetPaused(!e->State().paused);
}

double Mpris::Rate() const {
    const MovieEngine *e = m_host.Engine();
    return e ? e->State().speed : 1.0;
}

void Mpris::SetRate(double rate) {
    // Out of range (0, which MPRIS lets mean pause, among it) changes nothing.
    if (MovieEngine *e = m_host.Engine()) e->SetSpeed(rate);
}

void Mpris::Stop() {
    // The Player has no stopped state: back to the start, paused.
    if (MovieEngine *e = m_host.Engine()) {
        e->SetPaused(true);
        // Sent straight to the engine, not through seekTo(): onTimePos() announces it if the
        // reported time is off by more than kSeekJump.
        e->SeekTo(0);
    }
}

void Mpris::Seek(qlonglong offsetUs) {
    MovieEngine *e = m_host.Engine();
    if (!e || !e->HasVideo()) return;
    const double to = qMax(0.0, e->State().timePos) + offsetUs / kUs;
    const double duration = e->State().duration;
    // Past the end counts as the next track, when there is one.
    if (duration > 0 && to > duration) return Next();
    seekTo(qMax(0.0, to));
}

void Mpris::SetPosition(const QDBusObjectPath &track, qlonglong positionUs) {
    MovieEngine *e = m_host.Engine();
    // A client may still name the track before this one; its position must not move the new movie.
    if (!e || !e->HasVideo() || track.path() != trackId().path()) return;
    const double to = positionUs / kUs;
    if (to < 0 || (e->State().duration > 0 && to > e->State().duration)) return;
    seekTo(to);
}

void Mpris::OpenUri(const QString &uri) { m_host.Load(uri); }

bool Mpris::CanGoNext() const {
    const CQueueDlg *q = m_host.Queue();
    return q && q->HasNext();
}

bool Mpris::CanGoPrevious() const {
    const CQueueDlg *q = m_host.Queue();
    return q && q->HasPrevious();
}

// From the event loop, as OpenUri: the bus's answer goes out before the Load's title lookup.
void Mpris::Next() {
    if (CQueueDlg *q = m_host.Queue()) QTimer::singleShot(0, q, [q] { q->PlayNext(); });
}

void Mpris::Previous() {
    if (CQueueDlg *q = m_host.Queue()) QTimer::singleShot(0, q, [q] { q->PlayPrevious(); });
}

QList<QDBusObjectPath> Mpris::Tracks() const {
    const CQueueDlg *q = m_host.Queue();
    return q ? queueTracks(q->Queue()) : QList<QDBusObjectPath>();
}

QList<QVariantMap> Mpris::TracksMetadata(const QList<QDBusObjectPath> &tracks) const {
    QList<QVariantMap> out;
    const CQueueDlg *q = m_host.Queue();
    if (!q) return out;
    QHash<QString, int> at;
    const QList<QDBusObjectPath> all = queueTracks(q->Queue());
    for (int i = 0; i < all.size(); ++i) at.insert(all[i].path(), i);
    for (const QDBusObjectPath &track : tracks) {
        const int i = at.value(track.path(), -1);
        if (i < 0) continue;
        const QueueEntry &e = q->Queue().Entries()[i];
        QVariantMap m;
        m.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(track));
        const QString title = e.title.isEmpty() ? e.id : e.title;
        // As the queue window shows it: why an entry cannot play, before its title.
        m.insert(QStringLiteral("xesam:title"),
                 e.Playable() ? title : QStringLiteral("（%1）%2").arg(ListReasonText(e.reason), title));
        m.insert(QStringLiteral("xesam:url"), PlayerOrigin() + QStringLiteral("/watch?v=") + e.id);
        if (e.duration >= 0) m.insert(QStringLiteral("mpris:length"), qlonglong(e.duration) * qlonglong(kUs));
        out << m;
    }
    return out;
}

void Mpris::GoTo(const QDBusObjectPath &track) {
    CQueueDlg *q = m_host.Queue();
    if (!q) return;
    // The track is looked for when the event loop plays it: the queue may have changed by then.
    QTimer::singleShot(0, q, [q, track] {
        const int i = int(queueTracks(q->Queue()).indexOf(track));
        if (i >= 0) q->PlayAt(i);
    });
}

void Mpris::onQueueChanged() {
    const QList<QDBusObjectPath> tracks = Tracks();
    if (tracks != m_sentTracks) {
        m_sentTracks = tracks;
        const int i = playingEntry();
        emit m_trackList->TrackListReplaced(tracks, i >= 0 ? tracks.value(i) : QDBusObjectPath(kNoTrack));
        // Tracks is announced without its value, as the interface has it.
        sendChanged(kTrackListInterface, {}, {QStringLiteral("Tracks")});
    }
    // What can come next, and the playing entry's track, may have changed with the queue.
    onStateChanged();
}

void Mpris::seekTo(double seconds) {
    MovieEngine *e = m_host.Engine();
    if (!e) return;
    e->SeekTo(seconds);
    // The engine reports the new time shortly; the desktop is told at once.
    m_lastPos = seconds;
    // The expected time moves along with the seek, so the engine's own report near the new time
    // does not count as a second jump.
    m_sinceLastPos.start();
    emit m_player->Seeked(qlonglong(seconds * kUs));
}

void Mpris::onStateChanged() {
    QVariantMap changed;
    const QString status = PlaybackStatus();
    if (status != m_sentStatus) changed.insert(QStringLiteral("PlaybackStatus"), m_sentStatus = status);
    const QVariantMap metadata = Metadata();
    if (metadata != m_sentMetadata) changed.insert(QStringLiteral("Metadata"), m_sentMetadata = metadata);
    const double volume = Volume();
    if (volume != m_sentVolume) changed.insert(QStringLiteral("Volume"), m_sentVolume = volume);
    const double rate = Rate();
    if (rate != m_sentRate) changed.insert(QStringLiteral("Rate"), m_sentRate = rate);
    const int next = CanGoNext() ? 1 : 0;
    if (next != m_sentCanGoNext) changed.insert(QStringLiteral("CanGoNext"), (m_sentCanGoNext = next) == 1);
    const int previous = CanGoPrevious() ? 1 : 0;
    if (previous != m_sentCanGoPrevious)
        changed.insert(QStringLiteral("CanGoPrevious"), (m_sentCanGoPrevious = previous) == 1);
    if (!changed.isEmpty()) sendChanged(kPlayerInterface, changed);
}

void Mpris::onTimePos(double seconds) {
    MovieEngine *e = m_host.Engine();
    if (!e || seconds < 0) return;
    // elapsed() is read only when m_lastPos is set, and the timer was started with it. Playing on
    // from 10 s, after 0.5 s the time expected is 10.5: a report of 13 is 2.5 off and sends
    // Seeked, one of 11.5 is not.
    const double expected =
        m_lastPos < 0 ? seconds : m_lastPos + (e->State().paused ? 0.0 : m_sinceLastPos.elapsed() / 1000.0);
    const bool jumped = m_lastPos >= 0 && qAbs(seconds - expected) > kSeekJump;
    m_lastPos = seconds;
    m_sinceLastPos.start();
    if (jumped) emit m_player->Seeked(qlonglong(seconds * kUs));
}

void Mpris::sendChanged(const QString &interface, const QVariantMap &changed, const QStringList &invalidated) {
    QDBusMessage signal = QDBusMessage::createSignal(kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    signal << interface << changed << invalidated;
    QDBusConnection::sessionBus().send(signal);
}
