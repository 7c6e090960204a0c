#pragma once
// The movie control: the engine's picture drawn in an OpenGL widget, with the Player's
// controls over it, its keys, wheel and right-click menu.
#include <QOpenGLWidget>
#include <QString>

#include "player/InitialProperties.h"
#include "player/MovieEngine.h"

class QTimer;
class MovieControls;

class CShockwaveflash1 : public QOpenGLWidget {
    Q_OBJECT
public:
    explicit CShockwaveflash1(const MovieSettings &settings = MovieSettings(), QWidget *parent = nullptr);
    ~CShockwaveflash1() override;

    // Layer 0 replaces what plays with the movie at `url`. Other layers do not exist
    // here; without a control the call does nothing. The control (libmpv) starts just
    // after the widget is first shown; a load before that plays once it exists.
    void LoadMovie(int layer, const QString &url) { m_engine.LoadMovie(layer, url); }

    MovieEngine &Engine() { return m_engine; }
    MovieControls *Controls() const { return m_controls; }

    // Read-only observations.
    bool HasControl() const { return m_engine.HasCore(); }  // false until started after the first show
    bool HasRenderer() const { return m_engine.HasRenderer(); }
    const MovieSettings &Settings() const { return m_engine.Settings(); }
    QString RequestedUrl() const { return m_engine.RequestedUrl(); }  // last URL given to LoadMovie
    QString PlayingPath() const { return m_engine.PlayingPath(); }    // mpv's "path" of the open file
    bool PlaybackStarted() const { return m_engine.PlaybackStarted(); }  // the last loaded movie opened
    double TimePos() const { return m_engine.State().timePos; }       // seconds, -1 when unknown
    QString ErrorText() const { return m_engine.ErrorText(); }        // shown in the control, or empty
    QString PropertyText(const char *name) const { return m_engine.PropertyText(name); }
    // How many times the picture was drawn (for the bench).
    quint64 FramesDrawn() const { return m_framesDrawn; }

signals:
    void timePosChanged(double seconds);
    void movieStarted(const QString &path);
    void movieFailed(const QString &reason);

protected:
    void showEvent(QShowEvent *e) override;
    void initializeGL() override;
    void paintGL() override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void enterEvent(QEnterEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private slots:
    void createRendererNow();
    void frameReady();
    void releaseRenderer();

private:
    void showControls();
    void hideControlsWhenIdle();

    MovieEngine m_engine;
    MovieControls *m_controls = nullptr;
    QTimer *m_idle = nullptr;  // hides the controls
    int m_wheelRest = 0;       // wheel travel short of one step
    quint64 m_framesDrawn = 0;
};
