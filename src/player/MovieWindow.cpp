#include "player/MovieWindow.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLPaintDevice>
#include <QPainter>
#include <QWidget>

#include "player/MovieControls.h"
#include "player/MovieEngine.h"

namespace {
void *glProc(void *, const char *name) {
    QOpenGLContext *ctx = QOpenGLContext::currentContext();
    return ctx ? reinterpret_cast<void *>(ctx->getProcAddress(name)) : nullptr;
}
}  // namespace

MovieWindow::MovieWindow(MovieEngine *engine, MovieControls *controls, QWidget *input)
    : QOpenGLWindow(QOpenGLWindow::NoPartialUpdate), m_engine(engine), m_renderer(*engine), m_controls(controls),
      m_input(input) {
    connect(engine, &MovieEngine::coreReady, this, [this] {
        // The core came after initializeGL ran; otherwise initializeGL makes the renderer.
        if (!isValid()) return;
        makeCurrent();
        m_renderer.Create(&glProc);
        doneCurrent();
    });
}

MovieWindow::~MovieWindow() { ReleaseRenderer(); }

void MovieWindow::ReleaseRenderer() {
    // The render context must be freed while its GL context is current.
    if (!m_renderer.Exists() || !isValid()) return;
    makeCurrent();
    m_renderer.Free();
    doneCurrent();
}

void MovieWindow::initializeGL() {
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &MovieWindow::ReleaseRenderer,
            Qt::UniqueConnection);
    m_renderer.Create(&glProc);
}

void MovieWindow::paintGL() {
    // A frame that will not be drawn is still taken, so the core does not wait for it.
    if (!showsPicture() && m_renderer.FrameWaiting()) m_renderer.SkipFrame();
    const qreal dpr = devicePixelRatio();
    draw(this, int(defaultFramebufferObject()), QSize(qRound(width() * dpr), qRound(height() * dpr)));
}

bool MovieWindow::showsPicture() const {
    // A load's first frame can come before the news that the file is open: draw it at once,
    // or mpv's core waits for it (up to 200 ms) before it goes on.
    return m_renderer.Exists() && (m_engine->HasVideo() || m_renderer.FrameWaiting()) &&
           m_engine->ErrorText().isEmpty();
}

void MovieWindow::draw(QPaintDevice *device, int fbo, QSize pixels) {
    const bool picture = showsPicture();
    if (picture) {
        // mpv fills the whole target, bars in the background colour included: no clear first.
        m_renderer.Render(fbo, pixels.width(), pixels.height());
        ++m_framesDrawn;
        if (!m_controls->IsVisible() && m_engine->NoticeText().isEmpty()) return;
        // mpv may leave another frame buffer bound; the controls go onto the picture.
        context()->functions()->glBindFramebuffer(GL_FRAMEBUFFER, GLuint(fbo));
    }
    QPainter p(device);
    if (!picture) drawBlank(p);
    drawNotice(p);
    m_controls->Paint(p);
}

void MovieWindow::drawNotice(QPainter &p) const {
    const QString notice = m_engine->NoticeText();
    if (notice.isEmpty()) return;
    // A dark plate under white text reads on any picture and on the background alike.
    const QRect all(QPoint(), size());
    const QRect text = p.fontMetrics().boundingRect(all.adjusted(16, 16, -16, -16), Qt::AlignCenter | Qt::TextWordWrap, notice);
    const QRect plate = text.adjusted(-10, -6, 10, 6);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 170));
    p.drawRoundedRect(plate, 6, 6);
    p.setPen(Qt::white);
    p.drawText(text, Qt::AlignCenter | Qt::TextWordWrap, notice);
}

void MovieWindow::drawBlank(QPainter &p) const {
    const QColor bg = m_engine->Settings().background;
    const QRect all(QPoint(), size());
    p.fillRect(all, bg);
    if (!m_engine->ErrorText().isEmpty()) {
        p.setPen(bg.lightness() > 127 ? Qt::black : Qt::white);
        p.drawText(all.adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, m_engine->ErrorText());
    }
}

void MovieWindow::ShowFrame() {
    // Straight to the screen, without Qt's request for an update: that waits on a timer and
    // wakes the GUI thread once more per frame.
    if (!isValid() || !showsPicture() || m_controls->IsVisible() || !m_engine->NoticeText().isEmpty()) {
        update();
        return;
    }
    makeCurrent();
    const qreal dpr = devicePixelRatio();
    m_renderer.Render(int(defaultFramebufferObject()), qRound(width() * dpr), qRound(height() * dpr));
    ++m_framesDrawn;
    context()->swapBuffers(this);
    doneCurrent();
}

void MovieWindow::DrawUnseen() {
    if (!isValid()) return;
    makeCurrent();
    m_renderer.SkipFrame();
    doneCurrent();
}

QImage MovieWindow::Grab() {
    const qreal dpr = devicePixelRatio();
    const QSize pixels(qRound(width() * dpr), qRound(height() * dpr));
    if (!isValid() || !showsPicture()) {
        // No picture to draw (or no GL yet): what shows is painted alike without GL.
        QImage image(pixels, QImage::Format_RGB32);
        image.setDevicePixelRatio(dpr);
        QPainter p(&image);
        drawBlank(p);
        drawNotice(p);
        m_controls->Paint(p);
        return image;
    }
    makeCurrent();
    QOpenGLFramebufferObject target(pixels);
    target.bind();
    {
        QOpenGLPaintDevice device(pixels);
        device.setDevicePixelRatio(dpr);
        draw(&device, int(target.handle()), pixels);
    }
    target.release();
    QImage image = target.toImage();
    doneCurrent();
    return image;
}

bool MovieWindow::event(QEvent *e) {
    switch (e->type()) {
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent *>(e)->button() == Qt::RightButton) {
            const auto *m = static_cast<QMouseEvent *>(e);
            QContextMenuEvent menu(QContextMenuEvent::Mouse, m->position().toPoint(),
                                   m->globalPosition().toPoint(), m->modifiers());
            QApplication::sendEvent(m_input, &menu);
            return true;
        }
        [[fallthrough]];
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::FocusIn:
        // The window lies exactly over the control: positions need no change.
        QApplication::sendEvent(m_input, e);
        return true;
    default:
        return QOpenGLWindow::event(e);
    }
}
