#pragma once
// The movie control: the engine's picture in a window of its own that fills the control,
// with the Player's controls drawn over it, its keys, wheel and right-click menu.
#include <QImage>
#include <QString>
#include <QWidget>

#include "player/InitialProperties.h"
#include "player/MovieEngine.h"

class QMenu;
class QTimer;
class MovieControls;
class MovieWindow;

class CShockwaveflash1 : public QWidget {
    Q_OBJECT
public:
    explicit CShockwaveflash1(const MovieSettings &settings = MovieSettings(), QWidget *parent = nullptr);
    ~CShockwaveflash1() override;

    // Layer 0 replaces what plays with the movie at `url`. Other layers do not exist
    // here; without a control the call does nothing. The control (libmpv) starts just
    // after the widget is first shown; a load before that plays once it exists.
    void LoadMovie(int layer, const QString &url) { m_engine.LoadMovie(layer, url); }

    // What plays, how far it got and the commands: read and drive the movie through this.
    MovieEngine &Engine() { return m_engine; }
    const MovieEngine &Engine() const { return m_engine; }
    MovieControls *Controls() const { return m_controls; }
    MovieWindow *Surface() const { return m_window; }  // where the picture is drawn
    // The picture with the controls as shown, drawn afresh; null before the first show.
    QImage grabFramebuffer() const;
    // How many times the picture was drawn (for the bench).
    quint64 FramesDrawn() const;

signals:
    void timePosChanged(double seconds);
    void movieStarted(const QString &path);
    void movieFailed(const QString &reason);

protected:
    void showEvent(QShowEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void enterEvent(QEnterEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private slots:
    void frameReady();

private:
    void showControls();
    // The menu's 字幕 ▸: オフ and each track the movie offers, the one in use marked.
    void addCaptionMenu(QMenu &menu);
    void hideControlsWhenIdle();
    // 画質 ▸ of the right-click menu.
    void addQualityMenu(QMenu &menu);

    MovieEngine m_engine;
    MovieControls *m_controls = nullptr;
    MovieWindow *m_window = nullptr;
    QWidget *m_container = nullptr;  // holds m_window
    QTimer *m_idle = nullptr;  // hides the controls
    int m_wheelRest = 0;       // wheel travel short of one step
};
