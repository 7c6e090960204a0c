/*
 * Translates the desktop's player calls into engine calls and engine state into MPRIS values. Each
 * method asks the owner for the engine anew and does nothing, or returns a neutral value, when
 * there is none. Seek and SetPosition go through Mpris::SeekTo, which also announces the new
 * position.
 */
#include "app/MprisPlayer.h"

#include "app/Mpris.h"
#include "player/MovieEngine.h"

namespace {
constexpr double kUs = 1e6;
}

MprisPlayer::MprisPlayer(Mpris *owner) : QDBusAbstractAdaptor(owner), m_owner(owner) {}

QString MprisPlayer::PlaybackStatus() const { return m_owner->PlaybackStatus(); }

QVariantMap MprisPlayer::Metadata() const { return m_owner->Metadata(); }

double MprisPlayer::Volume() const {
    MovieEngine *e = m_owner->Engine();
    // The engine's scale is 0 to 100, the bus's 0 to 1: 80 becomes 0.8.
    return e ? e->State().volume / 100.0 : 0.0;
}

void MprisPlayer::SetVolume(double volume) {
    // The Player's own range; the bar and the saved VOLUME follow.
    if (MovieEngine *e = m_owner->Engine()) e->SetVolume(qBound(0.0, volume, 1.0) * 100.0);
}

qlonglong MprisPlayer::Position() const {
    MovieEngine *e = m_owner->Engine();
    // No engine and a negative time, meaning none known yet, are both reported as 0.
    const double t = e ? e->State().timePos : -1;
    return t > 0 ? qlonglong(t * kUs) : 0;
}

void MprisPlayer::Pause() {
    if (MovieEngine *e = m_owner->Engine()) e->SetPaused(true);
}

void MprisPlayer::Play() {
    if (MovieEngine *e = m_owner->Engine()) e->SetPaused(false);
}

void MprisPlayer::PlayPause() {
    if (MovieEngine *e = m_owner->Engine()) e->SetPaused(!e->State().paused);
}

void MprisPlayer::Stop() {
    // The Player has no stopped state: back to the start, paused.
    if (MovieEngine *e = m_owner->Engine()) {
        e->SetPaused(true);
        // Sent straight to the engine, so Seeked follows only if onTimePos() finds the jump large
        // enough.
        e->SeekTo(0);
    }
}

void MprisPlayer::Seek(qlonglong offsetUs) {
    MovieEngine *e = m_owner->Engine();
    if (!e || !e->HasVideo()) return;
    // At 20 s an offset of -30000000 gives -10, which is raised to 0 below. A negative current
    // time counts as 0.
    const double to = qMax(0.0, e->State().timePos) + offsetUs / kUs;
    const double duration = e->State().duration;
    // Past the end counts as the next track, which there is none of.
    if (duration > 0 && to > duration) return;
    m_owner->SeekTo(qMax(0.0, to));
}

void MprisPlayer::SetPosition(const QDBusObjectPath &trackId, qlonglong positionUs) {
    MovieEngine *e = m_owner->Engine();
    // A request for another track is stale, sent before the video changed, and is dropped.
    if (!e || !e->HasVideo() || trackId.path() != m_owner->TrackId().path()) return;
    const double to = positionUs / kUs;
    // Unlike Seek, a position out of range is ignored, not clamped. The upper bound applies only
    // once the duration is known.
    if (to < 0 || (e->State().duration > 0 && to > e->State().duration)) return;
    m_owner->SeekTo(to);
}

void MprisPlayer::OpenUri(const QString &uri) { m_owner->Open(uri); }
