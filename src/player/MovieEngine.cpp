#include "player/MovieEngine.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QTimer>
#include <QUrl>
#include <clocale>
#include <cmath>
#include <malloc.h>
#include <utility>

#include "platform/Background.h"
#include "player/CoreOptions.h"
#include "player/FailureText.h"
#include "player/MpvApi.h"
#include "player/PictureQuality.h"
#include "player/SeparateSound.h"
#include "res/AheadOfLoad.h"

namespace {
bool envOn(const char *name) { return qEnvironmentVariableIntValue(name) != 0; }

// Observed properties, by reply id.
enum Observed : quint64 { kTimePos = 1, kPath, kDuration, kPause, kVolume, kMute, kCacheTime, kLoop, kAtEnd };

double asDouble(const mpv_event_property &p) {
    return p.format == MPV_FORMAT_DOUBLE ? *static_cast<double *>(p.data) : -1;
}
bool asFlag(const mpv_event_property &p) { return p.format == MPV_FORMAT_FLAG && *static_cast<int *>(p.data); }

}  // namespace

MovieEngine::MovieEngine(const MovieSettings &settings, QObject *parent)
    : QObject(parent), m_settings(settings) {
    m_state.paused = !settings.play;
    m_state.loop = settings.loop;
    connect(&m_countdown, &StartCountdown::tick, this, [this](qint64 left) { setNotice(CountdownText(left)); });
    connect(&m_countdown, &StartCountdown::due, this, [this] {
        setNotice({});
        loadIntoCore(cappedUrl(m_requestedUrl), m_waiting.soundUrl);
    });
}

MovieEngine::~MovieEngine() {
    m_asking.Abandon();  // the program's end waits for no server
    m_prepared.Abandon();
    // No callback may run into a half-destroyed object: unhook first (the setter waits for
    // a callback in progress). The renderer must be gone already: it needs its GL context.
    if (m_mpv) m_api->set_wakeup_callback(m_mpv, nullptr, nullptr);
    if (m_mpv) m_api->terminate_destroy(m_mpv);
    m_mpv = nullptr;
    // A program closed at once must not tear Qt and the GL driver down while another thread
    // is still loading libmpv and its libraries: let that load end first.
    m_libraryLoad.waitForFinished();
}

void MovieEngine::Start() {
    if (m_armed) return;
    m_armed = true;
    // Opening libmpv loads about 200 libraries (~100 ms), which neither start-up nor the
    // first paint should wait for. Once the event loop runs, a pool thread opens it; the
    // core is then created on this thread.
    QTimer::singleShot(0, this, [this] {
        m_libraryLoad = LoadMpvInBackground();
        Background::WhenDone(this, m_libraryLoad, [this] {
            createCore();
            if (!m_mpv) {
                // No engine after all: a load that waited for it never happened.
                m_missing = true;
                m_requestedUrl.clear();
                setPhase(LoadPhase::Idle);
                return;
            }
            // A waiting load starts with the renderer, which this lets the window create.
            emit coreReady();
        });
    });
}

void MovieEngine::createCore() {
    m_api = Mpv();
    if (!m_api) return;
    // mpv refuses to start under a locale whose decimal point is not '.'.
    std::setlocale(LC_NUMERIC, "C");
    m_mpv = m_api->create();
    if (!m_mpv) return;

    const bool noSound = envOn("ZEMBRIN_NO_AUDIO") || QGuiApplication::platformName() == QLatin1String("offscreen");
    for (const auto &[name, value] : CoreOptions(m_settings, {m_state.paused, m_state.loop, m_startSound.volume,
                                                               m_startSound.mute, noSound}))
        m_api->set_option_string(m_mpv, name.constData(), value.constData());
    // Warnings too: the reason a stream cannot be opened (an HTTP status) comes as one.
    m_api->request_log_messages(m_mpv, "warn");

    if (m_api->initialize(m_mpv) < 0) {
        m_api->terminate_destroy(m_mpv);
        m_mpv = nullptr;
        return;
    }
    m_api->observe_property(m_mpv, kTimePos, "time-pos", MPV_FORMAT_DOUBLE);
    m_api->observe_property(m_mpv, kPath, "path", MPV_FORMAT_STRING);
    m_api->observe_property(m_mpv, kDuration, "duration", MPV_FORMAT_DOUBLE);
    m_api->observe_property(m_mpv, kPause, "pause", MPV_FORMAT_FLAG);
    m_api->observe_property(m_mpv, kVolume, "volume", MPV_FORMAT_DOUBLE);
    m_api->observe_property(m_mpv, kMute, "mute", MPV_FORMAT_FLAG);
    m_api->observe_property(m_mpv, kCacheTime, "demuxer-cache-time", MPV_FORMAT_DOUBLE);
    m_api->observe_property(m_mpv, kLoop, "loop-file", MPV_FORMAT_STRING);
    m_api->observe_property(m_mpv, kAtEnd, "eof-reached", MPV_FORMAT_FLAG);
    m_api->set_wakeup_callback(m_mpv, &MovieEngine::onWakeup, this);
}

void MovieEngine::SetSound(const SoundLevel &level) {
    if (!m_mpv) {
        m_startSound = level;
        m_state.volume = level.volume;
        m_state.mute = level.mute;
        return;
    }
    SetVolume(level.volume);
    SetMute(level.mute);
}

void MovieEngine::onWakeup(void *self) {
    // Runs on one of mpv's threads: no mpv call here, only a queued call.
    auto *e = static_cast<MovieEngine *>(self);
    e->m_eventsPending = true;
    e->queueService();
}

void MovieEngine::onUpdate(void *self) {
    auto *e = static_cast<MovieEngine *>(self);
    e->m_framePending = true;
    e->queueService();
}

void MovieEngine::queueService() {
    // A frame and the events of the same moment (its time) come with one wake of this thread.
    if (!m_serviceQueued.exchange(true)) QMetaObject::invokeMethod(this, "serviceCore", Qt::QueuedConnection);
}

void MovieEngine::serviceCore() {
    m_serviceQueued = false;
    if (m_eventsPending.exchange(false)) drainEvents();
    if (m_framePending.exchange(false)) deliverFrame();
}

void MovieEngine::CreateRenderer(void *(*getProc)(void *, const char *)) {
    if (!m_mpv || m_render) return;
    mpv_opengl_init_params gl{getProc, nullptr};
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_OPENGL)},
        {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    const int rc = m_api->render_context_create(&m_render, m_mpv, params);
    if (rc < 0) {
        m_render = nullptr;
        showError(QString::fromUtf8(m_api->error_string(rc)), FailureText(rc));
        return;
    }
    m_api->render_context_set_update_callback(m_render, &MovieEngine::onUpdate, this);
    if (m_phase == LoadPhase::WaitingForCore) startLoad(m_requestedUrl);
}

void MovieEngine::FreeRenderer() {
    if (!m_render) return;
    m_api->render_context_set_update_callback(m_render, nullptr, nullptr);
    m_api->render_context_free(m_render);
    m_render = nullptr;
}

void MovieEngine::deliverFrame() {
    if (!m_render) return;
    // mpv calls back for more than new frames; only a frame is worth a paint.
    if (m_api->render_context_update(m_render) & MPV_RENDER_UPDATE_FRAME) {
        m_frameWaiting = true;
        emit frameReady();
    }
}

void MovieEngine::Render(int fbo, int w, int h) {
    if (!m_render) return;
    m_frameWaiting = false;
    mpv_opengl_fbo target{fbo, w, h, 0};
    int flip = 1;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_OPENGL_FBO, &target},
        {MPV_RENDER_PARAM_FLIP_Y, &flip},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    m_api->render_context_render(m_render, params);
}

void MovieEngine::SkipFrame() {
    if (!m_render) return;
    m_frameWaiting = false;
    int skip = 1;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SKIP_RENDERING, &skip},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    m_api->render_context_render(m_render, params);
}

void MovieEngine::drainEvents() {
    while (m_mpv) {
        mpv_event *e = m_api->wait_event(m_mpv, 0);
        if (e->event_id == MPV_EVENT_NONE) break;
        handleEvent(*e);
    }
}

void MovieEngine::handleEvent(const mpv_event &e) {
    switch (e.event_id) {
    case MPV_EVENT_LOG_MESSAGE: {
        const auto *m = static_cast<mpv_event_log_message *>(e.data);
        // Complaints about opening the movie explain a failed load; they may arrive
        // after the end-of-file event, so a shown error picks them up late.
        const QByteArray prefix(m->prefix);
        if (m_phase == LoadPhase::Playing || m_phase == LoadPhase::Ended) {
            if (IsBrokenRead(prefix, QByteArray(m->text))) failPlaying(QString::fromUtf8(m->text).trimmed());
            break;
        }
        if (HasVideo() || m_requestedUrl.isEmpty() || prefix.startsWith("libmpv_render") || prefix.startsWith("vo"))
            break;
        m_complaints.append(QString::fromUtf8(m->text).trimmed());
        while (m_complaints.size() > 2) m_complaints.removeFirst();
        break;
    }
    case MPV_EVENT_START_FILE: {
        const auto *s = static_cast<mpv_event_start_file *>(e.data);
        m_currentEntry = s->playlist_entry_id;
        break;
    }
    case MPV_EVENT_FILE_LOADED:
        if (m_entryId >= 0 && m_currentEntry != m_entryId) break;  // an older load
        setPhase(LoadPhase::Playing);
        // The observed change may come later. Not a property read: the core may be waiting
        // for this thread to render (up to 200 ms) while it finishes the load.
        m_path = m_requestedUrl;
        emit movieStarted(m_path);
        emit pictureChanged();
        // libmpv's worker thread opens the movie and then its separate sound; the sound's
        // lasting data comes to lie above about 10 MiB the opening freed, and glibc shrinks a
        // thread's arena only from its top, so that stayed resident for the whole movie.
        // Give free pages back once both are open (a pass over the arenas, once per load,
        // after the news of the start has gone out).
        if (!m_soundUrl.isEmpty()) malloc_trim(0);
        showCaption();  // chosen while the movie was opening
        break;
    case MPV_EVENT_PLAYBACK_RESTART:
        emit playbackRestarted();
        break;
    case MPV_EVENT_END_FILE: {
        const auto *end = static_cast<mpv_event_end_file *>(e.data);
        if (end->reason == MPV_END_FILE_REASON_ERROR && (m_entryId < 0 || end->playlist_entry_id == m_entryId)) {
            showError(QString::fromUtf8(m_api->error_string(end->error)), FailureText(end->error));
        }
        emit pictureChanged();
        break;
    }
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto &prop = *static_cast<mpv_event_property *>(e.data);
        switch (e.reply_userdata) {
        case kTimePos:
            m_state.timePos = asDouble(prop);
            emit timePosChanged(m_state.timePos);
            break;
        case kPath:
            m_path = prop.format == MPV_FORMAT_STRING ? QString::fromUtf8(*static_cast<char **>(prop.data))
                                                      : QString();
            return;
        case kDuration:
            m_state.duration = asDouble(prop);
            break;
        case kPause:
            m_state.paused = asFlag(prop);
            break;
        case kVolume:
            if (prop.format != MPV_FORMAT_DOUBLE) return;
            m_state.volume = *static_cast<double *>(prop.data);
            emit soundChanged();
            break;
        case kMute:
            if (prop.format != MPV_FORMAT_FLAG) return;
            m_state.mute = asFlag(prop);
            emit soundChanged();
            break;
        case kCacheTime:
            m_state.bufferedEnd = asDouble(prop);
            break;
        case kLoop:
            if (prop.format != MPV_FORMAT_STRING) return;
            m_state.loop = qstrcmp(*static_cast<char **>(prop.data), "no") != 0;
            break;
        case kAtEnd:
            // Not looping, the movie is kept open at its end (keep-open): a seek back plays again.
            if (m_phase == LoadPhase::Playing || m_phase == LoadPhase::Ended)
                setPhase(asFlag(prop) ? LoadPhase::Ended : LoadPhase::Playing);
            return;
        default:
            return;
        }
        emit stateChanged();
        break;
    }
    default:
        break;
    }
}

void MovieEngine::LoadMovie(int layer, const QString &url) {
    if (m_missing || layer != 0) return;
    m_requestedUrl = url;
    m_errorText.clear();
    m_errorReason.clear();
    m_complaints.clear();
    m_keepPlace = false;  // a new movie starts at its own beginning
    m_keptAt = -1;
    setNotice({});
    emit pictureChanged();
    const QString scheme = QUrl(url).scheme().toLower();
    if (!m_settings.network && !scheme.isEmpty() && scheme != QLatin1String("file")) {
        showError(QStringLiteral("network access is not allowed"), NoNetworkText());
        return;
    }
    if (!m_mpv || !m_render) {
        // The core starts after the first show, and its video output needs the render
        // context: the load starts with the renderer.
        setPhase(LoadPhase::WaitingForCore);
        return;
    }
    startLoad(url);
}

void MovieEngine::AskAhead(const QString &given) {
    const QString url = cappedUrl(given);
    if (m_missing || m_prepared.url == url) return;
    m_prepared.Abandon();
    m_prepared = {};
    const QString scheme = QUrl(url).scheme().toLower();
    if (!m_settings.network || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) return;
    m_prepared = MovieQuestion::Ask(url);
}

QString MovieEngine::cappedUrl(const QString &url) const {
    const QString scheme = QUrl(url).scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return url;
    return WithHeightCap(url, m_heightCap);
}

void MovieEngine::SetHeightCap(int cap) {
    cap = qMax(0, cap);
    if (cap == m_heightCap) return;
    m_heightCap = cap;
    emit heightCapChanged(cap);
    // Only a movie from a server, and one the core has (or is about to have), is asked for
    // again; one still waiting for the core takes the cap when it starts.
    const QString scheme = QUrl(m_requestedUrl).scheme().toLower();
    if (!m_mpv || !m_render || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) return;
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
    const QString url = cappedUrl(given);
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
    // What was asked ahead is for the next Load, not for this movie opened again.
    MovieQuestion prepared = reopen ? MovieQuestion{} : std::exchange(m_prepared, {});
    const QString scheme = QUrl(url).scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        prepared.Abandon();
        return loadIntoCore(url, {});
    }
    // Ask the movie's server first whether the sound comes apart and when the movie may start;
    // the answer is quick, since the server resolves once per Load either way. A question
    // asked ahead is taken while fresh.
    if (!prepared.FreshFor(url, kAheadKeepMs)) {
        prepared.Abandon();
        prepared = MovieQuestion::Ask(url);
    }
    m_asking = prepared;
    if (!reopen) setPhase(LoadPhase::Loading);
    // Answered already: the movie opens now, not after whatever the caller does next.
    if (prepared.answer.isFinished()) return loadWhenDue(url, prepared.answer.result());
    Background::WhenDone(this, prepared.answer, [this, url, serial](const MovieAnswer &answer) {
        if (serial != m_loadSerial || !m_mpv) return;  // a later load took over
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
    // The sound as an external track of the movie: set for every load, so none inherits it.
    m_soundUrl = soundUrl;
    setFileList("audio-files", soundUrl);
    loadCaptions();
    // Where the movie starts: set for every load too. Opened again (another quality), it goes
    // on from the place the old one has reached by now.
    if (std::exchange(m_keepPlace, false)) {
        if (m_state.timePos >= 0) m_keptAt = m_state.timePos;
    } else {
        m_keptAt = -1;
    }
    const QByteArray start = m_keptAt > 0 ? QByteArray::number(m_keptAt, 'f', 3) : QByteArrayLiteral("none");
    m_api->set_property_string(m_mpv, "start", start.constData());
    const QByteArray u = url.toUtf8();
    const char *args[] = {"loadfile", u.constData(), "replace", nullptr};
    mpv_node result{};
    const int rc = m_api->command_ret(m_mpv, args, &result);
    if (rc < 0) {
        showError(QString::fromUtf8(m_api->error_string(rc)), FailureText(rc));
        return;
    }
    m_entryId = -1;
    setPhase(LoadPhase::Loading);
    if (result.format == MPV_FORMAT_NODE_MAP) {
        for (int i = 0; i < result.u.list->num; ++i) {
            if (qstrcmp(result.u.list->keys[i], "playlist_entry_id") == 0 &&
                result.u.list->values[i].format == MPV_FORMAT_INT64)
                m_entryId = result.u.list->values[i].u.int64;
        }
    }
    m_api->free_node_contents(&result);
}

void MovieEngine::setFileList(const char *property, const QString &file) {
    // A list of one file, or none when file is empty: an option list set as a node, so no
    // character of the address is read as a separator.
    const QByteArray name = file.toUtf8();
    mpv_node item{};
    item.format = MPV_FORMAT_STRING;
    item.u.string = const_cast<char *>(name.constData());
    mpv_node_list list{file.isEmpty() ? 0 : 1, &item, nullptr};
    mpv_node files{};
    files.format = MPV_FORMAT_NODE_ARRAY;
    files.u.list = &list;
    m_api->set_property(m_mpv, property, MPV_FORMAT_NODE, &files);
}

void MovieEngine::loadCaptions() {
    m_captionIndex = PickCaption(m_captions, m_captionChoice);
    m_coreCaption = m_captionIndex >= 0 ? m_captions[m_captionIndex].url : QString();
    setFileList("sub-files", m_coreCaption);
    // Turned off for the last movie, the track given now is shown all the same.
    m_api->set_property_string(m_mpv, "sid", m_coreCaption.isEmpty() ? "no" : "auto");
    emit captionsChanged();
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
    if (!m_mpv || (m_phase != LoadPhase::Playing && m_phase != LoadPhase::Ended)) return;
    const QString want = m_captionIndex >= 0 ? m_captions[m_captionIndex].url : QString();
    if (want == m_coreCaption) return;
    m_coreCaption = want;
    if (want.isEmpty()) {
        m_api->set_property_string(m_mpv, "sid", "no");
        return;
    }
    // A track loaded before is shown again, not fetched again.
    const QByteArray file = want.toUtf8();
    command({"sub-add", file.constData(), "cached"});
}

void MovieEngine::failPlaying(const QString &reason) {
    command({"stop"});
    showError(reason, BrokenReadText());
}

void MovieEngine::setPhase(LoadPhase phase) {
    if (m_phase == phase) return;
    m_phase = phase;
    emit phaseChanged(phase);
}

void MovieEngine::showError(const QString &reason, const QString &shown) {
    m_errorReason = reason;
    m_errorText = shown;
    setPhase(LoadPhase::Failed);
    emit movieFailed(reason);
    emit pictureChanged();
}

QString MovieEngine::ErrorDetail() const {
    // Complaints may come after the end-of-file event: read at the time of asking.
    return m_errorReason.isEmpty() ? QString() : (QStringList{m_errorReason} + m_complaints).join(QLatin1Char('\n'));
}

QString MovieEngine::PropertyText(const char *name) const {
    if (!m_mpv) return {};
    char *s = m_api->get_property_string(m_mpv, name);
    const QString text = s ? QString::fromUtf8(s) : QString();
    m_api->free(s);
    return text;
}

void MovieEngine::command(std::initializer_list<const char *> args) {
    if (!m_mpv) return;
    std::vector<const char *> argv(args);
    argv.push_back(nullptr);
    // Asynchronous: a seek on a slow stream must not hold the window.
    m_api->command_async(m_mpv, 0, argv.data());
}

void MovieEngine::SetPaused(bool paused) {
    if (!m_mpv) return;
    int v = paused ? 1 : 0;
    m_api->set_property(m_mpv, "pause", MPV_FORMAT_FLAG, &v);
}

// Toggles and steps go to mpv as commands, in order: two presses in a row act twice even
// before the first change has come back.
void MovieEngine::TogglePause() { command({"cycle", "pause"}); }
void MovieEngine::ToggleMute() {
    if (!m_mpv) return SetMute(!m_state.mute);
    command({"cycle", "mute"});
}
void MovieEngine::StepVolume(double by) {
    if (!m_mpv) return SetVolume(m_state.volume + by);
    const QByteArray step = QByteArray::number(by, 'f', 1);
    command({"add", "volume", step.constData()});
}

void MovieEngine::SeekTo(double seconds, bool exact) {
    const QByteArray to = QByteArray::number(qMax(0.0, seconds), 'f', 3);
    command({"seek", to.constData(), exact ? "absolute+exact" : "absolute+keyframes"});
}

void MovieEngine::SeekBy(double seconds) {
    const QByteArray by = QByteArray::number(seconds, 'f', 3);
    command({"seek", by.constData(), "relative+exact"});
}

void MovieEngine::SeekToFraction(double fraction) {
    const QByteArray percent = QByteArray::number(qBound(0.0, fraction, 1.0) * 100, 'f', 3);
    command({"seek", percent.constData(), "absolute-percent+exact"});
}

void MovieEngine::SetVolume(double volume) {
    double v = qBound(0.0, std::round(volume), 100.0);
    if (!m_mpv) {
        m_startSound.volume = int(v);
        m_state.volume = v;
        return;
    }
    m_api->set_property(m_mpv, "volume", MPV_FORMAT_DOUBLE, &v);
}

void MovieEngine::SetMute(bool mute) {
    if (!m_mpv) {
        m_startSound.mute = mute;
        m_state.mute = mute;
        return;
    }
    int v = mute ? 1 : 0;
    m_api->set_property(m_mpv, "mute", MPV_FORMAT_FLAG, &v);
}

void MovieEngine::SetLooping(bool loop) {
    if (!m_mpv) return;
    m_api->set_property_string(m_mpv, "loop-file", loop ? "inf" : "no");
    // Without looping, stay on the last frame rather than going blank.
    m_api->set_property_string(m_mpv, "keep-open", loop ? "no" : "yes");
}

bool MovieEngine::SetSpeed(double speed) {
    if (!(speed >= kMinSpeed && speed <= kMaxSpeed)) return false;
    // Only we change it, and the core takes it at once: no need to hear it back.
    if (m_mpv && m_api->set_property(m_mpv, "speed", MPV_FORMAT_DOUBLE, &speed) < 0) return false;
    if (m_state.speed != speed) {
        m_state.speed = speed;
        emit stateChanged();
    }
    return true;
}

void MovieEngine::StepSpeed(int direction) {
    const double now = m_state.speed;
    double next = now;
    if (direction > 0) {
        for (double s : kSpeeds)
            if (s > now + 1e-6) {
                next = s;
                break;
            }
    } else if (direction < 0) {
        for (double s : kSpeeds)
            if (s < now - 1e-6) next = s;
    }
    SetSpeed(next);
}
