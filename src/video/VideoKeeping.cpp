#include "video/VideoKeeping.h"

#include <QEvent>
#include <QTimer>
#include <QUrlQuery>

#include "history/HistoryDlg.h"
#include "player/PlayerDlg.h"
#include "player/Shockwaveflash1.h"
#include "res/Endpoints.h"
#include "wire/Wire.h"

namespace {
// What a row of the listing says of its keep; None for files left by a keep that stopped
// (the listing does not say why: the keep route does).
KeepState stateOfRow(const KeptRow &r) {
    KeepState s;
    const int percent = qMax(0, r.percent);
    if (r.state == QLatin1String("kept")) s = KeepState{KeepState::Kept, 100, {}, {}};
    else if (r.state == QLatin1String("damaged")) s.kind = KeepState::Damaged;
    else if (r.state == QLatin1String("waiting")) s = KeepState{KeepState::Waiting, percent, {}, {}};
    else if (r.state == QLatin1String("keeping")) s = KeepState{KeepState::Keeping, percent, {}, {}};
    else s.kind = KeepState::None;
    return s;
}

// A keep's end that only the keep route tells (the listing has no row, or the files left).
bool endTheListingLacks(const KeepState &s) {
    return s.kind == KeepState::Failed || s.kind == KeepState::Full || s.kind == KeepState::Refused ||
           s.kind == KeepState::NotHere;
}
}  // namespace

VideoKeeping::VideoKeeping(CPlayerDlg &player, CHistoryDlg &history, QObject *parent)
    : QObject(parent), m_player(player), m_history(history) {
    m_poll = new QTimer(this);
    m_poll->setInterval(kPollMs);
    connect(m_poll, &QTimer::timeout, this, &VideoKeeping::poll);
    if (CShockwaveflash1 *movie = m_player.Flash())
        connect(movie, &CShockwaveflash1::keepRequested, this, [this] {
            if (!m_playing.isEmpty()) Keep(m_playing);
        });
    if (MovieEngine *engine = m_player.Engine())
        // A kept file found damaged fails the movie: the service says so when asked again.
        connect(engine, &MovieCore::movieFailed, this, [this] {
            if (!m_playing.isEmpty()) ask(m_playing, true);
        });
    // Kept videos are marked on their rows across restarts, asked of the service's store when
    // the window first shows them.
    m_history.installEventFilter(this);
}

bool VideoKeeping::eventFilter(QObject *watched, QEvent *e) {
    if (watched == &m_history && e->type() == QEvent::Show && !m_historyAsked) {
        m_historyAsked = true;
        list();
    }
    return QObject::eventFilter(watched, e);
}

int VideoKeeping::captionInUse() const {
    const MovieEngine *engine = m_player.Engine();
    if (!engine || engine->CaptionInUse() < 0 || engine->CaptionInUse() >= engine->Captions().size()) return -1;
    // The track's number on the wire, which the engine's list may not keep when it left one out.
    const QString n = QUrlQuery(QUrl(engine->Captions().at(engine->CaptionInUse()).url).query())
                          .queryItemValue(QLatin1String(wire::kCaptionParam));
    const std::optional<std::size_t> track = wire::ReadCaptionIndex(n.toStdString());
    return track ? int(*track) : -1;
}

void VideoKeeping::Keep(const QString &id) {
    if (m_ended || id.isEmpty()) return;
    const MovieEngine *engine = m_player.Engine();
    const int cap = engine ? engine->Quality() : 0;
    const int caption = id == m_playing ? captionInUse() : -1;
    const StopFlag stop = m_stop;
    m_asking.insert(id);
    Background::WhenDone(this, Background::Run([id, cap, caption, stop] { return StartKeep(id, cap, caption, stop); }),
                         [this, id](const KeepState &s) {
                             m_asking.remove(id);
                             take(id, s, false);
                         });
}

void VideoKeeping::Playing(const QString &id) {
    m_playing = id;
    show(id);
    ask(id);
}

void VideoKeeping::ask(const QString &id, bool afterFailure) {
    if (m_ended || id.isEmpty() || (m_asking.contains(id) && !afterFailure)) return;
    const StopFlag stop = m_stop;
    m_asking.insert(id);
    Background::WhenDone(this, Background::Run([id, stop] { return AskKeep(id, stop); }),
                         [this, id, afterFailure](const KeepState &s) {
                             m_asking.remove(id);
                             take(id, s, afterFailure);
                         });
}

void VideoKeeping::take(const QString &id, const KeepState &s, bool afterFailure) {
    if (m_ended) return;
    const bool changed = m_states.value(id) != s;
    m_states.insert(id, s);
    if (KeepGoesOn(s) && !m_poll->isActive()) m_poll->start();
    if (changed) {
        show(id);
        emit stateChanged(id);
    }
    // The movie failed because the kept file is damaged: say so over the picture.
    if (afterFailure && id == m_playing && s.kind == KeepState::Damaged) m_player.ShowProblem(KeepStateText(s));
}

void VideoKeeping::show(const QString &id) {
    const KeepState s = m_states.value(id);
    const QString text = KeepStateText(s);
    m_history.SetKeepText(id, text, s.kind == KeepState::Kept);
    if (id != m_playing) return;
    if (CShockwaveflash1 *movie = m_player.Flash()) movie->SetKeepMenu(text, KeepOffered(s));
}

void VideoKeeping::poll() {
    bool going = m_following;
    for (auto it = m_states.cbegin(); it != m_states.cend() && !going; ++it) going = KeepGoesOn(it.value());
    // Nothing under way: no more questions until the next keep.
    if (!going) m_poll->stop();
    else list();
}

void VideoKeeping::FollowListing(bool on) {
    m_following = on && !m_ended;
    if (m_following && !m_poll->isActive()) m_poll->start();
}

void VideoKeeping::list() {
    if (m_ended || m_listing) return;
    m_listing = true;
    const StopFlag stop = m_stop;
    // Of the movie's server, which the keep route asks too.
    Background::WhenDone(this, Background::Run([stop] { return FetchKeptVideos(PlayerOrigin(), stop); }),
                         [this](const KeptListing &listing) { listed(listing); });
}

void VideoKeeping::listed(const KeptListing &listing) {
    m_listing = false;
    if (m_ended) return;
    emit listingRead(listing);
    // The videos this program has been told of, and the history's once it has shown.
    QSet<QString> ids(m_states.keyBegin(), m_states.keyEnd());
    if (m_historyAsked)
        for (const HistoryItem &item : m_history.m_items.Items()) ids.insert(item.VideoID);
    QHash<QString, KeepState> rows;
    for (const KeptRow &r : listing.rows) rows.insert(r.id, stateOfRow(r));
    for (const QString &id : std::as_const(ids)) {
        const KeepState known = m_states.value(id);
        if (listing.result == 3) {
            // The service did not answer: so the keep route would have said.
            if (KeepGoesOn(known) || known.kind == KeepState::Unknown) take(id, KeepState{KeepState::Unreachable, 0, {}, {}}, false);
            continue;
        }
        if (listing.result != 0) {
            if (KeepGoesOn(known)) ask(id);  // no listing: the keep route tells
            continue;
        }
        const KeepState s = rows.value(id, KeepState{KeepState::None, 0, {}, {}});
        if (s.kind != KeepState::None) take(id, s, false);
        else if (KeepGoesOn(known)) ask(id);  // stopped unkept: asked once why
        else if (!endTheListingLacks(known)) take(id, s, false);
    }
}

bool VideoKeeping::Polling() const { return m_poll->isActive(); }

void VideoKeeping::Shutdown() {
    m_ended = true;
    m_stop.Stop();
    m_poll->stop();
}
