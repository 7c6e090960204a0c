#pragma once
// The movie control: the picture of the engine it is handed (the Player owns the engine) in a
// window of its own that fills the control, with the Player's controls drawn over it, its keys,
// wheel and right-click menu.
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "player/MovieEngine.h"
#include "player/MovieIntent.h"

class QMenu;
class QTimer;
class MovieControls;
class MovieWindow;

class CShockwaveflash1 : public QWidget {
    Q_OBJECT
public:
    // The engine outlives the control; it starts (libmpv) just after the control is first shown.
    explicit CShockwaveflash1(MovieEngine &engine, QWidget *parent = nullptr);
    // Frees the renderer, which must go before the engine's core.
    ~CShockwaveflash1() override;

    // The engine whose picture this shows (for what reads the control: assistive tools).
    MovieEngine &Engine() const { return m_engine; }
    MovieControls *Controls() const { return m_controls; }
    MovieWindow *Surface() const { return m_window; }  // where the picture is drawn
    // The picture with the controls as shown, drawn afresh; null before the first show.
    QImage grabFramebuffer() const;
    // How many times the picture was drawn (for the bench).
    quint64 FramesDrawn() const;
    // The menu's 保存 for the video playing: what to tell of its keep (保存中 42%; empty:
    // nothing) and whether 保存 may be asked; in the menu from the first call on, and changed
    // in a menu already open.
    void SetKeepMenu(const QString &state, bool offered);

signals:
    void keepRequested();  // 保存 chosen in the menu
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
    // Everything the viewer asks of the movie here (keys, wheel, menu, the controls) goes this way.
    void act(const MovieIntent &intent);
    void showControls();
    // The menu's 字幕 ▸: オフ and each track the movie offers, the one in use marked.
    void addCaptionMenu(QMenu &menu);
    void hideControlsWhenIdle();
    // 画質 ▸ of the right-click menu.
    void addQualityMenu(QMenu &menu);
    void addKeepMenu(QMenu &menu);
    void showKeepMenu();

    MovieEngine &m_engine;
    MovieControls *m_controls = nullptr;
    MovieWindow *m_window = nullptr;
    QWidget *m_container = nullptr;  // holds m_window
    QTimer *m_idle = nullptr;  // hides the controls
    int m_wheelRest = 0;       // wheel travel short of one step
    bool m_keepShown = false, m_keepOffered = false;
    QString m_keepState;
    QPointer<QMenu> m_keepMenu;  // while the menu is open
    QPointer<QAction> m_keepStateItem, m_keepItem, m_keepEnd;
};
