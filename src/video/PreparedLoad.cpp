/*
 * Prepares a Load ahead of time: the title lookup runs as a background job, the movie's question
 * is asked beside it, and one more question can be held for the video likely to follow. TextEdited
 * or the quiet timer leads to start, and lookupDone takes up an ID that waited. LoadStarting drops
 * what belongs to other IDs; Take and TakeMovie then hand over what is left. Members are used on
 * the UI thread alone, so there is no mutex, and the job passes its answer back as a Found.
 */
#include "video/PreparedLoad.h"

#include <QElapsedTimer>
#include <QFuture>
#include <utility>

#include "platform/Background.h"
#include "video/TitleLookup.h"
#include "video/VideoId.h"

namespace {
struct Found {
    int result = 3;
    QString text;
    QElapsedTimer age;  // since the answer came
};
}  // namespace

// The title and the question are taken separately: TakeMovie empties movie while the job's answer
// stays for Take.
struct PreparedLoad::Lookup {
    QString id;
    StopFlag stop;
    QFuture<Found> job;
    MovieQuestion movie;  // asked with it; the first Load of id takes it
};

PreparedLoad::PreparedLoad(QObject *parent) : QObject(parent) {
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(kQuietMs);
    connect(&m_quiet, &QTimer::timeout, this, [this] { start(ExtractVideoId(m_text)); });
}

PreparedLoad::~PreparedLoad() { Shutdown(); }

bool PreparedLoad::running() const { return m_current && !m_current->job.isFinished(); }

void PreparedLoad::SetEnabled(bool on) {
    m_enabled = on;
    if (!on) {
        m_quiet.stop();
        abandonCurrent();
    }
}

void PreparedLoad::abandonCurrent() {
    m_waitingId.clear();
    if (m_current) {
        // m_current stays in place after the stop, so running() goes on counting the job until it
        // has really ended.
        m_current->stop.Stop();
        m_current->movie.Abandon();
    }
}

void PreparedLoad::TextEdited(const QString &text) {
    // Measured before m_text is overwritten: going from 10 to 11 characters waits for the quiet
    // timer, 0 to 11 starts at once.
    const bool pasted = text.size() - m_text.size() > 1;
    m_text = text;
    m_quiet.stop();
    const QString id = ExtractVideoId(text);
    // The same ID in other words (a link's tail edited) keeps its lookup.
    if (m_current && m_current->id == id && !m_current->stop.Stopped()) return;
    abandonCurrent();
    if (!m_enabled || m_shutdown || id.isEmpty()) return;
    if (pasted) start(id);
    else m_quiet.start();
}

void PreparedLoad::start(const QString &id) {
    if (!m_enabled || m_shutdown || id.isEmpty()) return;
    // A stopped job counts too: when the box changes from one ID to another mid-lookup, the second
    // waits here until lookupDone starts it.
    if (running()) {  // one at a time: this one follows when the running one ends
        m_waitingId = id;
        return;
    }
    auto lookup = std::make_shared<Lookup>();
    lookup->id = id;
    m_current = lookup;
    // The movie's question beside the lookup, not after it.
    if (m_askMovie) lookup->movie = m_askMovie(id);
    emit lookupStarting(id);
    // The job captures the ID and the stop flag, not this object or the Lookup, so the worker
    // touches no member.
    lookup->job = Background::Run([id, stop = lookup->stop] {
        Found found;
        found.result = FetchVideoInfo(id, &found.text, stop, true);
        // Timed from the answer, not the request, so a slow lookup does not use up its keeping
        // time.
        found.age.start();
        return found;
    });
    Background::WhenDone(this, lookup->job, [this](const Found &) { lookupDone(); });
}

void PreparedLoad::lookupDone() {
    emit lookupEnded();
    const QString next = m_waitingId;
    m_waitingId.clear();
    if (!next.isEmpty() && next == ExtractVideoId(m_text)) start(next);
}

void PreparedLoad::PrepareNext(const QString &id) {
    // The old question is abandoned before it is overwritten, even for the same ID, which is then
    // asked afresh. An empty ID just clears the slot.
    m_next.Abandon();
    m_next = {};
    m_nextId = id;
    if (m_shutdown || id.isEmpty() || !m_askMovie) return;
    m_next = m_askMovie(id);
}

void PreparedLoad::LoadStarting(const QString &id) {
    m_quiet.stop();
    m_waitingId.clear();
    // A question prepared for this very ID stays for TakeMovie; one for another ID is dropped.
    if (m_nextId != id) PrepareNext({});
    if (m_current && m_current->id != id) {
        m_current->stop.Stop();
        m_current->movie.Abandon();
    }
}

bool PreparedLoad::Take(const QString &id, QString *text) {
    // WaitLive keeps the windows alive, so an edit during the wait can stop this lookup or replace
    // m_current. The copy keeps the lookup valid, and the stop flag is tested again afterwards.
    const std::shared_ptr<Lookup> lookup = m_current;
    if (!lookup || lookup->id != id || lookup->stop.Stopped()) return false;
    // Under way: its answer comes sooner than a request of Load's own.
    Background::WaitLive(lookup->job);
    const Found found = lookup->job.result();
    if (lookup->stop.Stopped() || found.result != 0 || found.age.elapsed() >= m_keepMs) return false;
    *text = found.text;
    return true;
}

MovieQuestion PreparedLoad::TakeMovie(const QString &id) {
    // The box's own lookup first, else the next entry's question.
    const bool typed =
        m_current && m_current->id == id && !m_current->stop.Stopped() && !m_current->movie.url.isEmpty();
    if (!typed && m_nextId != id) return {};
    // The exchange empties its source, so a question is handed out once and belongs to the caller
    // from then on; a stale one is abandoned here instead.
    MovieQuestion movie = std::exchange(typed ? m_current->movie : m_next, {});
    if (!movie.Fresh(m_keepMs)) {
        movie.Abandon();
        return {};
    }
    return movie;
}

void PreparedLoad::Shutdown() {
    // Set first, so neither PrepareNext nor a late lookupDone can start anything.
    m_shutdown = true;
    m_quiet.stop();
    abandonCurrent();
    PrepareNext({});
    // Waiting for the current job is enough, since start does not replace one that is still
    // running.
    if (m_current) m_current->job.waitForFinished();
}
