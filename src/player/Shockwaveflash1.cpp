#include "player/Shockwaveflash1.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QOpenGLContext>
#include <QPainter>
#include <QShowEvent>
#include <QTimer>

#include "player/MovieControls.h"

namespace {
void *glProc(void *, const char *name) {
    QOpenGLContext *ctx = QOpenGLContext::currentContext();
    return ctx ? reinterpret_cast<void *>(ctx->getProcAddress(name)) : nullptr;
}

constexpr int kIdleMs = 2500;    // the controls go after this long without a move or key
constexpr double kStepSeek = 5;  // ← →
constexpr double kLongSeek = 10; // J L
constexpr double kStepVolume = 5;
}  // namespace

CShockwaveflash1::CShockwaveflash1(const MovieSettings &settings, QWidget *parent)
    : QOpenGLWidget(parent), m_engine(settings) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    m_controls = new MovieControls(&m_engine, this);
    m_controls->hide();
    m_idle = new QTimer(this);
    m_idle->setSingleShot(true);
    m_idle->setInterval(kIdleMs);
    connect(m_idle, &QTimer::timeout, this, &CShockwaveflash1::hideControlsWhenIdle);

    connect(&m_engine, &MovieEngine::coreReady, this, &CShockwaveflash1::createRendererNow);
    connect(&m_engine, &MovieEngine::frameReady, this, &CShockwaveflash1::frameReady);
    connect(&m_engine, &MovieEngine::pictureChanged, this, qOverload<>(&QWidget::update));
    connect(&m_engine, &MovieEngine::timePosChanged, this, &CShockwaveflash1::timePosChanged);
    connect(&m_engine, &MovieEngine::movieStarted, this, &CShockwaveflash1::movieStarted);
    connect(&m_engine, &MovieEngine::movieFailed, this, &CShockwaveflash1::movieFailed);
}

CShockwaveflash1::~CShockwaveflash1() {
    delete m_controls;  // it watches the engine, which goes before the children do
    m_controls = nullptr;
    // The base class destroys the GL context after this object is gone.
    if (QOpenGLContext *ctx = context()) disconnect(ctx, nullptr, this, nullptr);
    releaseRenderer();
}

void CShockwaveflash1::showEvent(QShowEvent *e) {
    QOpenGLWidget::showEvent(e);
    // The engine starts after the windows are up, never before the first show.
    m_engine.Start();
}

void CShockwaveflash1::createRendererNow() {
    // The core came after initializeGL ran; otherwise initializeGL makes the renderer.
    QOpenGLContext *ctx = context();
    if (!ctx || !ctx->isValid()) return;
    makeCurrent();
    m_engine.CreateRenderer(&glProc);
    doneCurrent();
}

void CShockwaveflash1::initializeGL() {
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &CShockwaveflash1::releaseRenderer,
            Qt::UniqueConnection);
    m_engine.CreateRenderer(&glProc);
}

void CShockwaveflash1::releaseRenderer() {
    // The GL context goes away (the widget moves to another window or dies): the render
    // context must be freed while it is still current.
    if (!m_engine.HasRenderer()) return;
    makeCurrent();
    m_engine.FreeRenderer();
    doneCurrent();
}

void CShockwaveflash1::paintGL() {
    if (m_engine.HasRenderer() && m_engine.HasVideo() && m_engine.ErrorText().isEmpty()) {
        // mpv fills the whole target, bars in the background colour included: no clear first.
        const qreal dpr = devicePixelRatioF();
        m_engine.Render(int(defaultFramebufferObject()), qRound(width() * dpr), qRound(height() * dpr));
        ++m_framesDrawn;
        return;
    }
    QPainter p(this);
    const QColor bg = Settings().background;
    p.fillRect(rect(), bg);
    if (!m_engine.ErrorText().isEmpty()) {
        p.setPen(bg.lightness() > 127 ? Qt::black : Qt::white);
        p.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, m_engine.ErrorText());
    }
}

void CShockwaveflash1::frameReady() {
    if (isVisible() && !window()->isMinimized()) {
        update();
        return;
    }
    // Nothing will paint: draw anyway so mpv's video output is not kept waiting.
    makeCurrent();
    paintGL();
    doneCurrent();
}

void CShockwaveflash1::resizeEvent(QResizeEvent *e) {
    QOpenGLWidget::resizeEvent(e);
    m_controls->Place();
}

void CShockwaveflash1::showControls() {
    if (!m_engine.HasCore()) return;
    if (!m_controls->isVisible()) {
        m_controls->Place();
        m_controls->show();
    }
    m_idle->start();
}

void CShockwaveflash1::hideControlsWhenIdle() {
    // Kept while the pointer rests on them, while a bar is dragged, and while paused.
    if (m_controls->Busy() || m_engine.State().paused) {
        m_idle->start();
        return;
    }
    m_controls->hide();
}

void CShockwaveflash1::mouseMoveEvent(QMouseEvent *e) {
    showControls();
    QOpenGLWidget::mouseMoveEvent(e);
}

void CShockwaveflash1::enterEvent(QEnterEvent *e) {
    showControls();
    QOpenGLWidget::enterEvent(e);
}

void CShockwaveflash1::leaveEvent(QEvent *e) {
    // The pointer left: the controls go soon, unless the keyboard brings them back.
    if (m_controls->isVisible() && !m_controls->Busy()) m_idle->start(kIdleMs / 3);
    QOpenGLWidget::leaveEvent(e);
}

void CShockwaveflash1::focusInEvent(QFocusEvent *e) {
    showControls();
    QOpenGLWidget::focusInEvent(e);
}

void CShockwaveflash1::mouseDoubleClickEvent(QMouseEvent *e) {
    // No full screen: a double-click on the picture does nothing.
    e->accept();
}

void CShockwaveflash1::wheelEvent(QWheelEvent *e) {
    if (!m_engine.HasCore()) return e->ignore();
    // One notch (120) is one volume step; touchpads send it in pieces.
    m_wheelRest += e->angleDelta().y();
    const int steps = m_wheelRest / 120;
    m_wheelRest -= steps * 120;
    if (steps) m_engine.StepVolume(steps * kStepVolume);
    showControls();
    e->accept();
}

void CShockwaveflash1::keyPressEvent(QKeyEvent *e) {
    if (!m_engine.HasCore() || (e->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier))) {
        QOpenGLWidget::keyPressEvent(e);  // Esc, Alt+F4 and the like go on to the window
        return;
    }
    const int key = e->key();
    switch (key) {
    case Qt::Key_Space:
    case Qt::Key_K:
        m_engine.TogglePause();
        break;
    case Qt::Key_Left:
        m_engine.SeekBy(-kStepSeek);
        break;
    case Qt::Key_Right:
        m_engine.SeekBy(kStepSeek);
        break;
    case Qt::Key_J:
        m_engine.SeekBy(-kLongSeek);
        break;
    case Qt::Key_L:
        m_engine.SeekBy(kLongSeek);
        break;
    case Qt::Key_Up:
        m_engine.StepVolume(kStepVolume);
        break;
    case Qt::Key_Down:
        m_engine.StepVolume(-kStepVolume);
        break;
    case Qt::Key_M:
        m_engine.ToggleMute();
        break;
    case Qt::Key_Home:
        m_engine.SeekTo(0);
        break;
    default:
        if (key >= Qt::Key_0 && key <= Qt::Key_9) {
            m_engine.SeekToFraction((key - Qt::Key_0) / 10.0);
            break;
        }
        QOpenGLWidget::keyPressEvent(e);
        return;
    }
    e->accept();
    showControls();
}

void CShockwaveflash1::contextMenuEvent(QContextMenuEvent *e) {
    if (!m_engine.HasCore() || !Settings().contextMenu) {
        e->ignore();
        return;
    }
    QMenu menu(this);
    const bool paused = PropertyText("pause") == QLatin1String("yes");
    QAction *play = menu.addAction(paused ? QStringLiteral("再生") : QStringLiteral("一時停止"));
    QAction *loop = menu.addAction(QStringLiteral("ループ再生"));
    loop->setCheckable(true);
    loop->setChecked(m_engine.Looping());
    QAction *full = nullptr;
    if (Settings().allowFullScreen) {
        full = menu.addAction(QStringLiteral("全画面表示"));
        full->setCheckable(true);
        full->setChecked(window()->isFullScreen());
    }
    QAction *chosen = menu.exec(e->globalPos());
    if (chosen == play) {
        m_engine.SetPaused(!paused);
    } else if (chosen == loop) {
        m_engine.SetLooping(loop->isChecked());
    } else if (full && chosen == full) {
        window()->setWindowState(window()->windowState() ^ Qt::WindowFullScreen);
    }
}
