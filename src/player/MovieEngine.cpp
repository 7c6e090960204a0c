#include "player/MovieEngine.h"

#include <QDateTime>
#include <QUrl>
#include <malloc.h>
#include <utility>

#include "platform/Background.h"
#include "player/FailureText.h"
#include "player/PictureQuality.h"

MovieEngine::MovieEngine(const MovieSettings &settings, QObject *parent) : MovieCore(settings, parent) {
    connect(&m_countdown, &StartCountdown::tick, this, [this](qint64 left) { setNotice(CountdownText(left)); });
    connect(&m_countdown, &StartCountdown::due, this, [this] {
        setNotice({});
        loadIntoCore(atQuality(m_requestedUrl), m_waiting.soundUrl);
    });
}

MovieEngine::~MovieEngine() {
    m_asking.Abandon();  // the program's end waits for no server
    m_ahead.Abandon();
}

void MovieEngine::rendererArrived() {
    if (m_phase == LoadPhase::WaitingForCore) startLoad(m_requestedUrl);
}

void MovieEngine::opened() {
    // libmpv's worker thread opens the movie and then its separate sound; the sound's
    // lasting data comes to lie above about 10 MiB the opening freed, and glibc shrinks a
    // thread's arena only from its top, so that stayed resident for the whole movie.
    // Give free pages back once both are open (a pass over the arenas, once per load,
    // after the news of the start has gone out).
    if (!m_soundUrl.isEmpty()) malloc_trim(0);
    showCaption();  // chosen while the movie was opening
}

void MovieEngine::LoadMovie(int layer, const QString &url, const MovieQuestion &ahead) {
    if (Missing() || layer != 0) return ahead.Abandon();
    m_requestedUrl = url;
    clearError();
    m_keepPlace = false;  // a new movie starts at its own beginning
    m_keptAt = -1;
    m_ahead.Abandon();
    m_ahead = ahead;
    setNotice({});
    emit pictureChanged();
    const QString scheme = QUrl(url).scheme().toLower();
    if (!m_settings.network && !scheme.isEmpty() && scheme != QLatin1String("file")) {
        showError(QStringLiteral("network access is not allowed"), NoNetworkText());
        return;
    }
    if (!HasCore() || !HasRenderer()) {
        // The core starts after the first show, and its video output needs the render
        // context: the load starts with the renderer.
        setPhase(LoadPhase::WaitingForCore);
        return;
    }
    startLoad(url);
}

MovieQuestion MovieEngine::PrepareQuestion(const QString &given) const {
    const QString url = atQuality(given);
    if (Missing() || !m_settings.network || !IsWebUrl(url)) return {};
    return MovieQuestion::Ask(url);
}

QString MovieEngine::atQuality(const QString &url) const {
    if (!IsWebUrl(url)) return url;
    return WithHeightCap(url, m_quality);
}

void MovieEngine::SetQuality(int height) {
    height = qMax(0, height);
    if (height == m_quality) return;
    m_quality = height;
    emit qualityChanged(height);
    // Only a movie from a server, and one the core has (or is about to have), is asked for
    // again; one still waiting for the core takes the quality when it starts.
    if (!HasCore() || !HasRenderer() || !IsWebUrl(m_requestedUrl)) return;
    // Opened again already and not open yet (a second choice soon after the first): from the
    // same place again.
    if (HasVideo() || (m_phase == LoadPhase::Loading && m_keptAt >= 0)) {
        m_keepPlace = true;
        startLoad(m_requestedUrl, true);
    } else if (m_phase == LoadPhase::Loading) {
        startLoad(m_requestedUrl);
    }
}

void MovieEngine::startLoad(const QString &given, bool reopen) {
    const QString url = atQuality(given);
    const quint64 serial = ++m_loadSerial;
    if (!reopen) {
        m_soundUrl.clear();
        m_heights.clear();
        if (!m_captions.isEmpty() || m_captionIndex >= 0) {
            m_captions.clear();
            m_captionIndex = -1;  // until the new movie's server answers
            emit captionsChanged();
        }
    }
    m_asking.Abandon();
    m_asking = {};
    m_countdown.Stop();  // a load that waited for its start gives way
    // What was asked ahead is for the Load, not for this movie opened again.
    MovieQuestion prepared = reopen ? MovieQuestion{} : std::exchange(m_ahead, {});
    if (!IsWebUrl(url)) {
        prepared.Abandon();
        return loadIntoCore(url, {});
    }
    // Ask the movie's server first whether the sound comes apart and when the movie may start;
    // the answer is quick, since the server resolves once per Load either way. The question
    // asked ahead is taken when it asked about this very address (a quality chosen since changes it).
    if (prepared.url != url) {
        prepared.Abandon();
        prepared = MovieQuestion::Ask(url);
    }
    m_asking = prepared;
    if (!reopen) setPhase(LoadPhase::Loading);
    // Answered already: the movie opens now, not after whatever the caller does next.
    if (prepared.answer.isFinished()) return loadWhenDue(url, prepared.answer.result());
    Background::WhenDone(this, prepared.answer, [this, url, serial](const MovieAnswer &answer) {
        if (serial != m_loadSerial || !HasCore()) return;  // a later load took over
        loadWhenDue(url, answer);
    });
}

void MovieEngine::loadWhenDue(const QString &url, const MovieAnswer &answer) {
    m_captions = answer.captions;
    m_heights = answer.heights;
    if (QDateTime::currentMSecsSinceEpoch() >= answer.startsAt) return loadIntoCore(url, answer.soundUrl);
    // The server holds the movie back (its pre-roll): count down in the picture meanwhile.
    m_waiting = answer;
    m_countdown.Start(answer.startsAt);
}

void MovieEngine::setNotice(const QString &text) {
    if (m_notice == text) return;
    m_notice = text;
    emit pictureChanged();
}

void MovieEngine::loadIntoCore(const QString &url, const QString &soundUrl) {
    // The sound as an external track of the movie; like every option below, it holds for
    // this movie alone.
    m_soundUrl = soundUrl;
    const QString caption = loadCaptions();
    // Where the movie starts. Opened again (another quality), it goes on from the place the
    // old one has reached by now.
    if (std::exchange(m_keepPlace, false)) {
        if (m_state.timePos >= 0) m_keptAt = m_state.timePos;
    } else {
        m_keptAt = -1;
    }
    const QString start = m_keptAt > 0 ? QString::number(m_keptAt, 'f', 3) : QStringLiteral("none");
    // Whatever the viewer turned off in the last movie, the track given now is shown.
    const QString sid = caption.isEmpty() ? QStringLiteral("no") : QStringLiteral("auto");
    loadFile(url, {{"audio-files", soundUrl, true},
                   {"sub-files", caption, true},
                   {"sid", sid, false},
                   {"start", start, false}});
}

QString MovieEngine::loadCaptions() {
    m_captionIndex = PickCaption(m_captions, m_captionChoice);
    m_coreCaption = m_captionIndex >= 0 ? m_captions[m_captionIndex].url : QString();
    emit captionsChanged();
    return m_coreCaption;
}

void MovieEngine::SetCaptionChoice(const CaptionChoice &choice) { setCaptionChoice(choice, false); }

void MovieEngine::ChooseCaption(int index) {
    CaptionChoice c = m_captionChoice;
    c.chosen = true;
    c.on = index >= 0 && index < m_captions.size();
    // Off keeps the language, for C.
    const int from = c.on ? index : m_captionIndex;
    if (from >= 0 && from < m_captions.size()) {
        c.lang = m_captions[from].lang;
        c.kind = m_captions[from].kind;
    }
    setCaptionChoice(c, true);
}

void MovieEngine::ToggleCaption() { setCaptionChoice(ToggledCaption(m_captionChoice, m_captions, m_captionIndex), true); }

void MovieEngine::setCaptionChoice(const CaptionChoice &choice, bool byViewer) {
    const bool changed = choice != m_captionChoice;
    m_captionChoice = choice;
    if (byViewer && changed) emit captionChoiceChanged();
    m_captionIndex = PickCaption(m_captions, m_captionChoice);
    showCaption();
    emit captionsChanged();
}

void MovieEngine::showCaption() {
    // Before the movie is open the core takes no track; it gets it once open.
    if (!HasCore() || !HasVideo()) return;
    const QString want = m_captionIndex >= 0 ? m_captions[m_captionIndex].url : QString();
    if (want == m_coreCaption) return;
    m_coreCaption = want;
    if (want.isEmpty()) {
        setText("sid", "no");
        return;
    }
    // A track loaded before is shown again, not fetched again.
    const QByteArray file = want.toUtf8();
    command({"sub-add", file.constData(), "cached"});
}

void MovieEngine::SetNeighbours(bool previous, bool next) {
    m_hasPrevious = previous;
    m_hasNext = next;
}

void MovieEngine::Step(int direction) {
    if (direction > 0 ? m_hasNext : m_hasPrevious) emit stepAsked(direction > 0 ? 1 : -1);
}
