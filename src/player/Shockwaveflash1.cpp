#include "player/Shockwaveflash1.h"

#include <QContextMenuEvent>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QMenu>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QShowEvent>
#include <QTimer>
#include <QUrl>
#include <clocale>

#include "player/MpvApi.h"

namespace {
void *glProc(void *, const char *name) {
    QOpenGLContext *ctx = QOpenGLContext::currentContext();
    return ctx ? reinterpret_cast<void *>(ctx->getProcAddress(name)) : nullptr;
}

bool envOn(const char *name) { return qEnvironmentVariableIntValue(name) != 0; }
}  // namespace

CShockwaveflash1::CShockwaveflash1(const MovieSettings &settings, QWidget *parent)
    : QOpenGLWidget(parent), m_settings(settings) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Behave as if the engine were missing.
    m_noEngine = envOn("ZEMBRIN_NO_MPV");
}

CShockwaveflash1::~CShockwaveflash1() {
    // No callback may run into a half-destroyed widget: unhook first (both setters
    // wait for a callback in progress), then the renderer, then the core.
    if (m_mpv) m_api->set_wakeup_callback(m_mpv, nullptr, nullptr);
    // The base class destroys the GL context after this object is gone.
    if (QOpenGLContext *ctx = context()) disconnect(ctx, nullptr, this, nullptr);
    releaseRenderer();
    if (m_mpv) m_api->terminate_destroy(m_mpv);
    m_mpv = nullptr;
    // A program closed at once must not tear Qt and the GL driver down while another thread
    // is still loading libmpv and its libraries: let that load end first.
    m_engineLoad.waitForFinished();
}

void CShockwaveflash1::showEvent(QShowEvent *e) {
    QOpenGLWidget::showEvent(e);
    if (m_engineArmed || m_noEngine) return;
    m_engineArmed = true;
    // The engine starts after the windows are up: opening libmpv loads about 200 libraries
    // (~100 ms), which neither start-up nor the first paint should wait for. Once the
    // event loop runs, a pool thread opens it; the core is then created on this thread.
    QTimer::singleShot(0, this, [this] {
        auto *loading = new QFutureWatcher<void>(this);
        connect(loading, &QFutureWatcherBase::finished, this, [this, loading] {
            loading->deleteLater();
            startEngine();
        });
        m_engineLoad = LoadMpvInBackground();
        loading->setFuture(m_engineLoad);
    });
}

void CShockwaveflash1::startEngine() {
    if (m_mpv || m_noEngine) return;
    const bool held = m_hasPending;
    const QString url = m_pendingUrl;
    m_hasPending = false;
    m_pendingUrl.clear();
    createPlayer();
    if (!m_mpv) {
        // No engine after all: a load that waited for it never happened.
        m_noEngine = true;
        m_requestedUrl.clear();
        return;
    }
    if (QOpenGLContext *ctx = context(); ctx && ctx->isValid()) {
        // initializeGL ran before the engine existed.
        makeCurrent();
        createRenderer();
        doneCurrent();
        if (!m_render) return;  // the error shows; the held load goes, as in initializeGL
    }
    if (held) LoadMovie(0, url);
}

void CShockwaveflash1::createPlayer() {
    m_api = Mpv();
    if (!m_api) return;
    // mpv refuses to start under a locale whose decimal point is not '.'.
    std::setlocale(LC_NUMERIC, "C");
    m_mpv = m_api->create();
    if (!m_mpv) return;

    auto opt = [this](const char *name, const char *value) { m_api->set_option_string(m_mpv, name, value); };
    // Nothing from the user's mpv set-up: no config, scripts, key bindings or OSC.
    opt("config", "no");
    opt("load-scripts", "no");
    opt("ytdl", "no");
    opt("osc", "no");
    opt("load-stats-overlay", "no");
    opt("load-osd-console", "no");
    opt("load-auto-profiles", "no");
    opt("input-default-bindings", "no");
    opt("input-vo-keyboard", "no");
    opt("terminal", "no");
    opt("vo", "libmpv");
    opt("hwdec", "no");
    opt("gpu-hwdec-interop", "no");
    opt("idle", "yes");
    if (envOn("ZEMBRIN_NO_AUDIO") || QGuiApplication::platformName() == QLatin1String("offscreen"))
        opt("ao", "null");
    opt("keepaspect", m_settings.keepAspect ? "yes" : "no");
    opt("background", m_settings.background.name(QColor::HexRgb).toLatin1().constData());
    if (m_settings.loop) {
        opt("loop-file", "inf");
    } else {
        opt("keep-open", "yes");
    }
    opt("pause", m_settings.play ? "no" : "yes");
    // Warnings too: the reason a stream cannot be opened (an HTTP status) comes as one.
    m_api->request_log_messages(m_mpv, "warn");

    if (m_api->initialize(m_mpv) < 0) {
        m_api->terminate_destroy(m_mpv);
        m_mpv = nullptr;
        return;
    }
    m_api->observe_property(m_mpv, 1, "time-pos", MPV_FORMAT_DOUBLE);
    m_api->observe_property(m_mpv, 2, "path", MPV_FORMAT_STRING);
    m_api->set_wakeup_callback(m_mpv, &CShockwaveflash1::onWakeup, this);
}

void CShockwaveflash1::onWakeup(void *self) {
    // Runs on one of mpv's threads: no mpv call here, only a queued drain.
    auto *w = static_cast<CShockwaveflash1 *>(self);
    if (!w->m_drainQueued.exchange(true))
        QMetaObject::invokeMethod(w, "drainEvents", Qt::QueuedConnection);
}

void CShockwaveflash1::onUpdate(void *self) {
    auto *w = static_cast<CShockwaveflash1 *>(self);
    if (!w->m_frameQueued.exchange(true))
        QMetaObject::invokeMethod(w, "frameReady", Qt::QueuedConnection);
}

void CShockwaveflash1::initializeGL() {
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &CShockwaveflash1::releaseRenderer,
            Qt::UniqueConnection);
    createRenderer();
    if (m_render && m_hasPending) {
        m_hasPending = false;
        startLoad(m_pendingUrl);
    }
}

void CShockwaveflash1::createRenderer() {
    if (!m_mpv || m_render) return;
    mpv_opengl_init_params gl{&glProc, nullptr};
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_OPENGL)},
        {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    const int rc = m_api->render_context_create(&m_render, m_mpv, params);
    if (rc < 0) {
        m_render = nullptr;
        m_hasPending = false;
        showError(QString::fromUtf8(m_api->error_string(rc)));
        return;
    }
    m_api->render_context_set_update_callback(m_render, &CShockwaveflash1::onUpdate, this);
}

void CShockwaveflash1::releaseRenderer() {
    // The GL context goes away (the widget moves to another window or dies): the render
    // context must be freed while it is still current.
    if (!m_render) return;
    makeCurrent();
    freeRenderer();
    doneCurrent();
}

void CShockwaveflash1::freeRenderer() {
    if (!m_render) return;
    m_api->render_context_set_update_callback(m_render, nullptr, nullptr);
    m_api->render_context_free(m_render);
    m_render = nullptr;
}

void CShockwaveflash1::paintGL() {
    if (m_render && m_haveVideo && m_errorText.isEmpty()) {
        QOpenGLFunctions *f = context()->functions();
        const QColor &bg = m_settings.background;
        f->glClearColor(bg.redF(), bg.greenF(), bg.blueF(), 1.0f);
        f->glClear(GL_COLOR_BUFFER_BIT);
        const qreal dpr = devicePixelRatioF();
        mpv_opengl_fbo fbo{int(defaultFramebufferObject()), qRound(width() * dpr), qRound(height() * dpr), 0};
        int flip = 1;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
            {MPV_RENDER_PARAM_FLIP_Y, &flip},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        m_api->render_context_render(m_render, params);
        return;
    }
    QPainter p(this);
    p.fillRect(rect(), m_settings.background);
    if (!m_errorText.isEmpty()) {
        const QColor bg = m_settings.background;
        p.setPen(bg.lightness() > 127 ? Qt::black : Qt::white);
        p.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, m_errorText);
    }
}

void CShockwaveflash1::frameReady() {
    m_frameQueued = false;
    if (!m_render) return;
    if (isVisible() && !window()->isMinimized()) {
        update();
        return;
    }
    // Nothing will paint: draw anyway so mpv's video output is not kept waiting.
    makeCurrent();
    paintGL();
    doneCurrent();
}

void CShockwaveflash1::drainEvents() {
    m_drainQueued = false;
    while (m_mpv) {
        mpv_event *e = m_api->wait_event(m_mpv, 0);
        if (e->event_id == MPV_EVENT_NONE) break;
        handleEvent(*e);
    }
}

void CShockwaveflash1::handleEvent(const mpv_event &e) {
    switch (e.event_id) {
    case MPV_EVENT_LOG_MESSAGE: {
        const auto *m = static_cast<mpv_event_log_message *>(e.data);
        // Complaints about opening the movie explain a failed load; they may arrive
        // after the end-of-file event, so a shown error picks them up late.
        const QByteArray prefix(m->prefix);
        if (m_started || m_requestedUrl.isEmpty() || prefix.startsWith("libmpv_render") || prefix.startsWith("vo"))
            break;
        m_complaints.append(QString::fromUtf8(m->text).trimmed());
        while (m_complaints.size() > 2) m_complaints.removeFirst();
        if (!m_errorReason.isEmpty()) {
            m_errorText = (QStringList{m_errorReason} + m_complaints).join(QLatin1Char('\n'));
            update();
        }
        break;
    }
    case MPV_EVENT_START_FILE: {
        const auto *s = static_cast<mpv_event_start_file *>(e.data);
        m_currentEntry = s->playlist_entry_id;
        break;
    }
    case MPV_EVENT_FILE_LOADED:
        if (m_entryId >= 0 && m_currentEntry != m_entryId) break;  // an older load
        m_started = true;
        m_haveVideo = true;
        // The observed change may come later. Not a property read: the core may be waiting
        // for this thread to render (up to 200 ms) while it finishes the load.
        m_path = m_requestedUrl;
        emit movieStarted(m_path);
        update();
        break;
    case MPV_EVENT_END_FILE: {
        const auto *end = static_cast<mpv_event_end_file *>(e.data);
        m_haveVideo = false;
        if (end->reason == MPV_END_FILE_REASON_ERROR && (m_entryId < 0 || end->playlist_entry_id == m_entryId)) {
            showError(QString::fromUtf8(m_api->error_string(end->error)));
        }
        update();
        break;
    }
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto *prop = static_cast<mpv_event_property *>(e.data);
        if (e.reply_userdata == 1) {
            m_timePos = prop->format == MPV_FORMAT_DOUBLE ? *static_cast<double *>(prop->data) : -1;
            emit timePosChanged(m_timePos);
        } else if (e.reply_userdata == 2) {
            m_path = prop->format == MPV_FORMAT_STRING ? QString::fromUtf8(*static_cast<char **>(prop->data))
                                                       : QString();
        }
        break;
    }
    default:
        break;
    }
}

void CShockwaveflash1::LoadMovie(int layer, const QString &url) {
    if (m_noEngine || layer != 0) return;
    if (!m_mpv) {
        // The engine starts after the first show; play this once it exists.
        m_requestedUrl = url;
        m_pendingUrl = url;
        m_hasPending = true;
        return;
    }
    m_requestedUrl = url;
    m_errorText.clear();
    m_errorReason.clear();
    m_complaints.clear();
    m_started = false;
    update();
    const QString scheme = QUrl(url).scheme().toLower();
    if (!m_settings.network && !scheme.isEmpty() && scheme != QLatin1String("file")) {
        showError(QStringLiteral("network access is not allowed"));
        return;
    }
    if (!m_render) {
        // The video output needs the render context; load as soon as it exists.
        m_pendingUrl = url;
        m_hasPending = true;
        return;
    }
    startLoad(url);
}

void CShockwaveflash1::startLoad(const QString &url) {
    const QByteArray u = url.toUtf8();
    const char *args[] = {"loadfile", u.constData(), "replace", nullptr};
    mpv_node result{};
    const int rc = m_api->command_ret(m_mpv, args, &result);
    if (rc < 0) {
        showError(QString::fromUtf8(m_api->error_string(rc)));
        return;
    }
    m_entryId = -1;
    if (result.format == MPV_FORMAT_NODE_MAP) {
        for (int i = 0; i < result.u.list->num; ++i) {
            if (qstrcmp(result.u.list->keys[i], "playlist_entry_id") == 0 &&
                result.u.list->values[i].format == MPV_FORMAT_INT64)
                m_entryId = result.u.list->values[i].u.int64;
        }
    }
    m_api->free_node_contents(&result);
}

void CShockwaveflash1::showError(const QString &reason) {
    m_errorReason = reason;
    m_errorText = (QStringList{reason} + m_complaints).join(QLatin1Char('\n'));
    m_haveVideo = false;
    emit movieFailed(reason);
    update();
}

QString CShockwaveflash1::PropertyText(const char *name) const {
    if (!m_mpv) return {};
    char *s = m_api->get_property_string(m_mpv, name);
    const QString text = s ? QString::fromUtf8(s) : QString();
    m_api->free(s);
    return text;
}

bool CShockwaveflash1::flag(const char *name) const {
    int v = 0;
    return m_mpv && m_api->get_property(m_mpv, name, MPV_FORMAT_FLAG, &v) >= 0 && v;
}

void CShockwaveflash1::setFlag(const char *name, bool on) {
    if (!m_mpv) return;
    int v = on ? 1 : 0;
    m_api->set_property(m_mpv, name, MPV_FORMAT_FLAG, &v);
}

void CShockwaveflash1::contextMenuEvent(QContextMenuEvent *e) {
    if (!m_mpv || !m_settings.contextMenu) {
        e->ignore();
        return;
    }
    QMenu menu(this);
    const bool paused = flag("pause");
    QAction *play = menu.addAction(paused ? QStringLiteral("再生") : QStringLiteral("一時停止"));
    QAction *loop = menu.addAction(QStringLiteral("ループ再生"));
    loop->setCheckable(true);
    loop->setChecked(PropertyText("loop-file") == QLatin1String("inf"));
    QAction *full = nullptr;
    if (m_settings.allowFullScreen) {
        full = menu.addAction(QStringLiteral("全画面表示"));
        full->setCheckable(true);
        full->setChecked(window()->isFullScreen());
    }
    QAction *chosen = menu.exec(e->globalPos());
    if (chosen == play) {
        setFlag("pause", !paused);
    } else if (chosen == loop) {
        m_api->set_property_string(m_mpv, "loop-file", loop->isChecked() ? "inf" : "no");
        // Without looping, stay on the last frame rather than going blank.
        m_api->set_property_string(m_mpv, "keep-open", loop->isChecked() ? "no" : "yes");
    } else if (full && chosen == full) {
        window()->setWindowState(window()->windowState() ^ Qt::WindowFullScreen);
    }
}
