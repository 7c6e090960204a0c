#include "player/MovieCore.h"

#include <QGuiApplication>
#include <QTimer>
#include <clocale>
#include <cmath>
#include <vector>

#include "platform/Background.h"
#include "player/CoreOptions.h"
#include "player/FailureText.h"
#include "player/MpvApi.h"

namespace {
bool envOn(const char *name) { return qEnvironmentVariableIntValue(name) != 0; }

// Observed properties, by reply id.
enum Observed : quint64 { kTimePos = 1, kPath, kDuration, kPause, kVolume, kMute, kCacheTime, kLoop, kAtEnd };
// The reply of a hand-over to the core, the hand-over's number in the low bits.
constexpr quint64 kLoadReply = quint64(1) << 61, kSerialBits = kLoadReply - 1;

double asDouble(const mpv_event_property &p) {
    return p.format == MPV_FORMAT_DOUBLE ? *static_cast<double *>(p.data) : -1;
}
bool asFlag(const mpv_event_property &p) { return p.format == MPV_FORMAT_FLAG && *static_cast<int *>(p.data); }

}  // namespace

MovieCore::MovieCore(const MovieSettings &settings, QObject *parent) : QObject(parent), m_settings(settings) {
    m_state.paused = !settings.play;
    m_state.loop = settings.loop;
    m_loopWish = settings.loop;
}

MovieCore::~MovieCore() {
    // No callback may run into a half-destroyed object: unhook first (the setter waits for
    // a callback in progress). The renderer must be gone already: it needs its GL context.
    Q_ASSERT(!m_hasRenderer);
    if (m_mpv) m_api->set_wakeup_callback(m_mpv, nullptr, nullptr);
    if (m_mpv) m_api->terminate_destroy(m_mpv);
    m_mpv = nullptr;
    // A program closed at once must not tear Qt and the GL driver down while another thread
    // is still loading libmpv and its libraries: let that load end first.
    m_libraryLoad.waitForFinished();
}

void MovieCore::Start() {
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

void MovieCore::createCore() {
    m_api = Mpv();
    if (!m_api) return;
    // mpv refuses to start under a locale whose decimal point is not '.'.
    std::setlocale(LC_NUMERIC, "C");
    m_mpv = m_api->create();
    if (!m_mpv) return;

    const bool noSound = envOn("ZEMBRIN_NO_AUDIO") || QGuiApplication::platformName() == QLatin1String("offscreen");
    const CoreStart start{m_state.paused, m_loopWish && !m_through, m_startSound.volume, m_startSound.mute, noSound};
    for (const auto &[name, value] : CoreOptions(m_settings, start))
        m_api->set_option_string(m_mpv, name.constData(), value.constData());
    // Warnings too: the reason a stream cannot be opened (an HTTP status) comes as one.
    m_api->request_log_messages(m_mpv, "warn");

    if (m_api->initialize(m_mpv) < 0) {
        m_api->terminate_destroy(m_mpv);
        m_mpv = nullptr;
        return;
    }
    observe();
    m_api->set_wakeup_callback(m_mpv, &MovieCore::onWakeup, this);
}

void MovieCore::observe() {
    m_api->observe_property(m_mpv, kTimePos, "time-pos", MPV_FORMAT_DOUBLE);
    m_api->observe_property(m_mpv, kPath, "path", MPV_FORMAT_STRING);
    m_api->observe_property(m_mpv, kDuration, "duration", MPV_FORMAT_DOUBLE);
    m_api->observe_property(m_mpv, kPause, "pause", MPV_FORMAT_FLAG);
    m_api->observe_property(m_mpv, kVolume, "volume", MPV_FORMAT_DOUBLE);
    m_api->observe_property(m_mpv, kMute, "mute", MPV_FORMAT_FLAG);
    m_api->observe_property(m_mpv, kCacheTime, "demuxer-cache-time", MPV_FORMAT_DOUBLE);
    m_api->observe_property(m_mpv, kLoop, "loop-file", MPV_FORMAT_STRING);
    m_api->observe_property(m_mpv, kAtEnd, "eof-reached", MPV_FORMAT_FLAG);
}

void MovieCore::AttachRenderer(std::function<bool()> takeFrame) {
    m_takeFrame = std::move(takeFrame);
    m_hasRenderer = bool(m_takeFrame);
    if (m_hasRenderer) rendererArrived();
}

void MovieCore::RendererFailed(int code) { showError(QString::fromUtf8(m_api->error_string(code)), FailureText(code)); }

void MovieCore::SetSound(const SoundLevel &level) {
    if (!m_mpv) {
        m_startSound = level;
        m_state.volume = level.volume;
        m_state.mute = level.mute;
        return;
    }
    SetVolume(level.volume);
    SetMute(level.mute);
}

void MovieCore::onWakeup(void *self) {
    // Runs on one of mpv's threads: no mpv call here, only a queued call.
    auto *e = static_cast<MovieCore *>(self);
    e->m_eventsPending = true;
    e->queueService();
}

void MovieCore::WakeForFrame() {
    m_framePending = true;
    queueService();
}

void MovieCore::queueService() {
    // A frame and the events of the same moment (its time) come with one wake of this thread.
    if (!m_serviceQueued.exchange(true)) QMetaObject::invokeMethod(this, "serviceCore", Qt::QueuedConnection);
}

void MovieCore::serviceCore() {
    m_serviceQueued = false;
    if (m_eventsPending.exchange(false)) drainEvents();
    if (m_framePending.exchange(false)) deliverFrame();
}

void MovieCore::deliverFrame() {
    // mpv calls back for more than new frames; only a frame is worth a paint.
    if (m_takeFrame && m_takeFrame()) emit frameReady();
}

void MovieCore::drainEvents() {
    while (m_mpv) {
        mpv_event *e = m_api->wait_event(m_mpv, 0);
        if (e->event_id == MPV_EVENT_NONE) break;
        handleEvent(*e);
    }
}

void MovieCore::handleEvent(const mpv_event &e) {
    switch (e.event_id) {
    case MPV_EVENT_LOG_MESSAGE: {
        const auto *m = static_cast<mpv_event_log_message *>(e.data);
        // Complaints about opening the movie explain a failed load; they may arrive
        // after the end-of-file event, so a shown error picks them up late.
        const QByteArray prefix(m->prefix);
        if (m_phase == LoadPhase::Open || m_phase == LoadPhase::Ended) {
            if (IsBrokenRead(prefix, QByteArray(m->text))) failPlaying(QString::fromUtf8(m->text).trimmed());
            break;
        }
        if (HasVideo() || m_requestedUrl.isEmpty() || prefix.startsWith("libmpv_render") || prefix.startsWith("vo"))
            break;
        m_complaints.append(QString::fromUtf8(m->text).trimmed());
        while (m_complaints.size() > 2) m_complaints.removeFirst();
        break;
    }
    case MPV_EVENT_START_FILE:
        m_currentEntry = static_cast<mpv_event_start_file *>(e.data)->playlist_entry_id;
        break;
    case MPV_EVENT_FILE_LOADED:
        // An older load, or one before the core has named the new load's entry.
        if (m_loadReplyDue || (m_entryId >= 0 && m_currentEntry != m_entryId)) break;
        setPhase(LoadPhase::Open);
        // The observed change may come later. Not a property read: the core may be waiting
        // for this thread to render (up to 200 ms) while it finishes the load.
        m_path = m_requestedUrl;
        emit movieStarted(m_path);
        emit pictureChanged();
        opened();
        break;
    case MPV_EVENT_PLAYBACK_RESTART:
        emit playbackRestarted();
        break;
    case MPV_EVENT_END_FILE: {
        const auto *end = static_cast<mpv_event_end_file *>(e.data);
        if (end->reason == MPV_END_FILE_REASON_ERROR && !m_loadReplyDue &&
            (m_entryId < 0 || end->playlist_entry_id == m_entryId)) {
            showError(QString::fromUtf8(m_api->error_string(end->error)), FailureText(end->error));
        }
        emit pictureChanged();
        break;
    }
    case MPV_EVENT_PROPERTY_CHANGE:
        propertyChanged(e.reply_userdata, e.data);
        break;
    case MPV_EVENT_COMMAND_REPLY:
        reply(e);
        break;
    default:
        break;
    }
}

void MovieCore::propertyChanged(quint64 id, const void *property) {
    const auto &prop = *static_cast<const mpv_event_property *>(property);
    switch (id) {
    case kTimePos:
        m_state.timePos = asDouble(prop);
        emit timePosChanged(m_state.timePos);
        break;
    case kPath:
        m_path = prop.format == MPV_FORMAT_STRING ? QString::fromUtf8(*static_cast<char **>(prop.data)) : QString();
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
        // Played through, the core's "no" is ours, not the viewer's.
        if (prop.format != MPV_FORMAT_STRING || m_through) return;
        m_state.loop = qstrcmp(*static_cast<char **>(prop.data), "no") != 0;
        break;
    case kAtEnd:
        // Not looping, the movie is kept open at its end (keep-open): a seek back plays again.
        if (m_phase == LoadPhase::Open || m_phase == LoadPhase::Ended)
            setPhase(asFlag(prop) ? LoadPhase::Ended : LoadPhase::Open);
        return;
    default:
        return;
    }
    emit stateChanged();
}

namespace {
mpv_node textNode(const char *text) {
    mpv_node n{};
    n.format = MPV_FORMAT_STRING;
    n.u.string = const_cast<char *>(text);
    return n;
}
mpv_node mapNode(mpv_node_list *list) {
    mpv_node n{};
    n.format = MPV_FORMAT_NODE_MAP;
    n.u.list = list;
    return n;
}
}  // namespace

void MovieCore::loadFile(const QString &url, std::initializer_list<LoadProperty> properties) {
    const quint64 serial = ++m_handOver & kSerialBits;
    m_loadReplyDue = true;
    m_entryId = -1;
    // The options as loadfile's own, a map of texts: no value is ever parsed as a list of
    // several, and the movie goes to the core now, not after replies at a later turn of the
    // event loop (a Load writes its files right after handing the movie over).
    std::vector<QByteArray> keys, values;
    for (const LoadProperty &p : properties) {
        // A file list of none is what the core holds between movies.
        if (p.fileList && p.value.isEmpty()) continue;
        // "-append" adds the one address whole: plain, the core would split it at each ':'.
        keys.push_back(p.fileList ? QByteArray(p.name) + "-append" : QByteArray(p.name));
        values.push_back(p.value.toUtf8());
    }
    std::vector<char *> keyPtrs;
    std::vector<mpv_node> valueNodes;
    for (size_t i = 0; i < keys.size(); ++i) {
        keyPtrs.push_back(keys[i].data());
        valueNodes.push_back(textNode(values[i].constData()));
    }
    mpv_node_list options{int(keys.size()), valueNodes.data(), keyPtrs.data()};
    // Named arguments: the same command in every libmpv, whatever it puts before "options".
    const QByteArray file = url.toUtf8();
    char *names[] = {const_cast<char *>("name"), const_cast<char *>("url"), const_cast<char *>("flags"),
                     const_cast<char *>("options")};
    mpv_node args[] = {textNode("loadfile"), textNode(file.constData()), textNode("replace"), mapNode(&options)};
    mpv_node_list argList{4, args, names};
    mpv_node commandNode = mapNode(&argList);
    // The core copies the command before this returns.
    if (const int error = m_api->command_node_async(m_mpv, kLoadReply | serial, &commandNode); error < 0) {
        m_loadReplyDue = false;
        showError(QString::fromUtf8(m_api->error_string(error)), FailureText(error));
        return;
    }
    setPhase(LoadPhase::Loading);
}

void MovieCore::reply(const mpv_event &e) {
    const quint64 serial = m_handOver & kSerialBits;
    if ((e.reply_userdata & kSerialBits) != serial) return;  // a later hand-over took over
    if (!(e.reply_userdata & kLoadReply) || e.event_id != MPV_EVENT_COMMAND_REPLY) return;
    m_loadReplyDue = false;
    if (e.error < 0) {
        showError(QString::fromUtf8(m_api->error_string(e.error)), FailureText(e.error));
        return;
    }
    const mpv_node &result = static_cast<mpv_event_command *>(e.data)->result;
    if (result.format != MPV_FORMAT_NODE_MAP) return;
    for (int i = 0; i < result.u.list->num; ++i) {
        if (qstrcmp(result.u.list->keys[i], "playlist_entry_id") == 0 &&
            result.u.list->values[i].format == MPV_FORMAT_INT64)
            m_entryId = result.u.list->values[i].u.int64;
    }
}

void MovieCore::setText(const char *name, const char *value) {
    if (m_mpv) m_api->set_property_async(m_mpv, 0, name, MPV_FORMAT_STRING, &value);
}

void MovieCore::failPlaying(const QString &reason) {
    command({"stop"});
    showError(reason, BrokenReadText());
}

void MovieCore::setPhase(LoadPhase phase) {
    if (m_phase == phase) return;
    m_phase = phase;
    emit phaseChanged(phase);
}

void MovieCore::showError(const QString &reason, const QString &shown) {
    m_errorReason = reason;
    m_errorText = shown;
    setPhase(LoadPhase::Failed);
    emit movieFailed(reason);
    emit pictureChanged();
}

void MovieCore::clearError() {
    m_errorText.clear();
    m_errorReason.clear();
    m_complaints.clear();
}

QString MovieCore::ErrorDetail() const {
    // Complaints may come after the end-of-file event: read at the time of asking.
    return m_errorReason.isEmpty() ? QString() : (QStringList{m_errorReason} + m_complaints).join(QLatin1Char('\n'));
}

QString MovieCore::PropertyText(const char *name) const {
    if (!m_mpv) return {};
    char *s = m_api->get_property_string(m_mpv, name);
    const QString text = s ? QString::fromUtf8(s) : QString();
    m_api->free(s);
    return text;
}

void MovieCore::command(std::initializer_list<const char *> args) {
    if (!m_mpv) return;
    std::vector<const char *> argv(args);
    argv.push_back(nullptr);
    // Asynchronous: a seek on a slow stream must not hold the window.
    m_api->command_async(m_mpv, 0, argv.data());
}
