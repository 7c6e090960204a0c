/*
 * Ties the queue window, the control panel and the engine together so that a queue plays on by
 * itself. Queue and engine changes run update(), which tells the engine whether another entry
 * follows; the Ended and Failed phases lead to the next PlayAt, and time ticks drive prepare().
 * Each path first checks playingQueue(), so a video from outside the queue is left alone.
 */
#include "app/PlayThrough.h"

#include "player/MovieEngine.h"
#include "player/PlayerDlg.h"
#include "video/ControlDlg.h"
#include "video/PreparedLoad.h"
#include "video/QueueDlg.h"

PlayThrough::PlayThrough(CQueueDlg &queue, CControlDlg &control, MovieEngine &engine, QObject *parent)
    : QObject(parent), m_queue(queue), m_control(control), m_engine(engine) {
    connect(&m_queue, &CQueueDlg::entriesChanged, this, &PlayThrough::update);
    connect(&m_queue, &CQueueDlg::currentChanged, this, &PlayThrough::update);
    connect(&m_engine, &MovieEngine::stateChanged, this, &PlayThrough::update);  // ループ再生
    connect(&m_engine, &MovieEngine::phaseChanged, this, [this](LoadPhase phase) {
        update();
        // After the core's events are read, not inside them: the next Load starts from here.
        if (phase == LoadPhase::Ended) QMetaObject::invokeMethod(this, &PlayThrough::ended, Qt::QueuedConnection);
        // Cleared at each Loading, so a movie that opened before still counts as a failed Load if
        // it does not open this time.
        if (phase == LoadPhase::Loading) m_opened.clear();
        if (phase == LoadPhase::Open) m_opened = m_engine.RequestedUrl();
        if (phase == LoadPhase::Failed) QMetaObject::invokeMethod(this, &PlayThrough::failed, Qt::QueuedConnection);
    });
    // Forgetting the ID makes prepare() ask afresh for each movie, even when the following entry
    // is the same.
    connect(&m_engine, &MovieEngine::movieStarted, this, [this] { m_prepared.clear(); });
    connect(&m_engine, &MovieEngine::timePosChanged, this, &PlayThrough::prepare);
    connect(&m_engine, &MovieEngine::stepAsked, this, [this](int direction) {
        if (direction < 0) m_queue.PlayPrevious();
        else if (playingQueue()) m_queue.PlayAt(Following());
        else m_queue.PlayNext();
    });
    update();
}

bool PlayThrough::playingQueue() const {
    const int current = m_queue.Queue().Current();
    return current >= 0 && m_engine.RequestedUrl() == MovieUrl(m_queue.Queue().Entries()[current].id);
}

int PlayThrough::Following() const {
    const PlayQueue &q = m_queue.Queue();
    if (const int next = q.Next(); next >= 0) return next;
    // With three playable entries and the last (2) current, Next() gives -1 and the search returns
    // 0. If 0 and 1 are not playable it reaches 2 itself and returns -1.
    if (!m_engine.State().loop) return -1;
    // The whole list again; a list of one plays it looped, as any video.
    for (int i = 0; i < q.size(); ++i)
        if (q.Entries()[i].Playable()) return i == q.Current() ? -1 : i;
    return -1;
}

void PlayThrough::update() {
    const bool ours = playingQueue();
    const int following = ours ? Following() : -1;
    m_engine.SetPlayThrough(following >= 0);
    m_engine.SetNeighbours(m_queue.HasPrevious(), ours ? following >= 0 : m_queue.HasNext());
}

void PlayThrough::ended() {
    // The call was queued, so another Load may have begun since; the phase and the movie are
    // checked again.
    if (m_engine.Phase() != LoadPhase::Ended || !m_engine.PlayThrough() || !playingQueue()) return;
    m_queue.PlayAt(Following());
}

void PlayThrough::failed() {
    if (m_engine.Phase() != LoadPhase::Failed || !playingQueue() || m_opened == m_engine.RequestedUrl()) return;
    m_queue.MarkFailed(m_queue.Queue().Current());
    m_queue.PlayAt(Following());
}

void PlayThrough::prepare() {
    if (!m_engine.PlayThrough() || m_engine.Phase() != LoadPhase::Open || !playingQueue()) return;
    const int following = Following();
    if (following < 0) return;
    const QString id = m_queue.Queue().Entries()[following].id;
    const PlaybackState &s = m_engine.State();
    // An unknown duration counts as near the end. With 200 s in all, that starts at 170 s; an
    // answer is then too old once past kAheadKeepMs less 30000 ms, and asking again restarts that
    // clock.
    const bool nearEnd = s.duration <= 0 || s.duration - s.timePos <= kLeadSeconds;
    // Asked once the movie plays, so its start time runs out meanwhile; near the end asked
    // again when that answer would be too old to take.
    const bool stale = m_askedAt.isValid() && m_askedAt.elapsed() > kAheadKeepMs - qint64(kLeadSeconds * 1000);
    if (id == m_prepared && !(nearEnd && stale)) return;
    m_prepared = id;
    m_askedAt.start();
    m_control.PrepareNext(id);
}
