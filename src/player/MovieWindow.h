#pragma once
// The surface the picture is drawn on: a window of its own inside the movie control, so
// that mpv's frame and the controls go straight to the screen. Drawn inside a widget's
// frame buffer instead, every frame would be drawn again when the window is composed,
// which costs a software renderer a third more CPU than mpv's own window.
#include <QImage>
#include <QOpenGLWindow>

#include "player/MovieRenderer.h"

class MovieEngine;
class MovieControls;
class QPainter;
class QPaintDevice;
class QWidget;

class MovieWindow : public QOpenGLWindow {
    Q_OBJECT
public:
    // Input goes on to `input`, the movie control, as if it had come to it.
    MovieWindow(MovieEngine *engine, MovieControls *controls, QWidget *input);
    ~MovieWindow() override;

    // The picture and the controls as they are now, drawn afresh into an image.
    QImage Grab();
    // Takes the waiting frame while the window is not on screen, so mpv is not kept waiting.
    void DrawUnseen();
    // A new frame while the window is on screen: the picture alone goes straight to the
    // screen; with anything drawn over it, the next paint draws both.
    void ShowFrame();
    quint64 FramesDrawn() const { return m_framesDrawn; }
    // Frees the render context, with its GL context current; before the engine goes.
    void ReleaseRenderer();

protected:
    void initializeGL() override;
    void paintGL() override;
    bool event(QEvent *e) override;

private:
    bool showsPicture() const;
    void draw(QPaintDevice *device, int fbo, QSize pixels);
    void drawBlank(QPainter &p) const;  // the background, with the reason a load failed
    // The engine's notice (a countdown, why a Load failed) over whatever shows.
    void drawNotice(QPainter &p) const;

    MovieEngine *m_engine;
    MovieRenderer m_renderer;  // the picture of m_engine's core in this window's GL context
    MovieControls *m_controls;
    QWidget *m_input;
    quint64 m_framesDrawn = 0;
};
