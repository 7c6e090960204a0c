#include "video/VideoKeeping.h"

#include <QEvent>
#include <QTimer>
#include <QUrlQuery>

#include "history/HistoryDlg.h"
#include "player/PlayerDlg.h"
#include "player/Shockwaveflash1.h"
#include "wire/Wire.h"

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
        for (const HistoryItem &item : m_history.m_items.Items()) ask(item.VideoID);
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
    bool going = false;
    for (auto it = m_states.cbegin(); it != m_states.cend(); ++it) {
        if (!KeepGoesOn(it.value())) continue;
        going = true;
        ask(it.key());
    }
    // Nothing under way: no more questions until the next keep.
    if (!going) m_poll->stop();
}

bool VideoKeeping::Polling() const { return m_poll->isActive(); }

void VideoKeeping::Shutdown() {
    m_ended = true;
    m_stop.Stop();
    m_poll->stop();
}
