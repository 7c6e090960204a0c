#include "player/Shockwaveflash1.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QShowEvent>
#include <QTimer>

#include "player/MovieControls.h"
#include "player/MovieWindow.h"
#include "player/PictureQuality.h"

namespace {
constexpr int kIdleMs = 2500;    // the controls go after this long without a move or key
constexpr double kStepSeek = 5;  // ← →
constexpr double kLongSeek = 10; // J L
constexpr double kStepVolume = 5;
}  // namespace

CShockwaveflash1::CShockwaveflash1(MovieEngine &engine, QWidget *parent) : QWidget(parent), m_engine(engine) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    m_controls = new MovieControls(&m_engine, this);
    m_window = new MovieWindow(&m_engine, m_controls, this);
    m_container = QWidget::createWindowContainer(m_window, this);
    m_container->setFocusPolicy(Qt::NoFocus);
    m_container->setMouseTracking(true);
    connect(m_controls, &MovieControls::changed, m_window, qOverload<>(&QPaintDeviceWindow::update));
    connect(m_controls, &MovieControls::intent, this, &CShockwaveflash1::act);
    m_idle = new QTimer(this);
    m_idle->setSingleShot(true);
    m_idle->setInterval(kIdleMs);
    connect(m_idle, &QTimer::timeout, this, &CShockwaveflash1::hideControlsWhenIdle);

    connect(&m_engine, &MovieEngine::frameReady, this, &CShockwaveflash1::frameReady);
    connect(&m_engine, &MovieEngine::pictureChanged, m_window, qOverload<>(&QPaintDeviceWindow::update));
    connect(&m_engine, &MovieEngine::pictureChanged, this, [this] {
        if (!m_engine.HasVideo()) m_controls->SetVisible(false);
    });
    connect(&m_engine, &MovieEngine::timePosChanged, this, &CShockwaveflash1::timePosChanged);
    connect(&m_engine, &MovieEngine::stateChanged, this, [this] {
        if (m_controls->IsVisible() && !m_engine.State().paused && !m_idle->isActive()) m_idle->start();
    });
    connect(&m_engine, &MovieEngine::movieStarted, this, &CShockwaveflash1::movieStarted);
    connect(&m_engine, &MovieEngine::movieFailed, this, &CShockwaveflash1::movieFailed);
}

CShockwaveflash1::~CShockwaveflash1() {
    // The renderer goes with the GL context of the window, before the engine.
    m_window->ReleaseRenderer();
    delete m_container;  // and the window in it
}

void CShockwaveflash1::act(const MovieIntent &intent) { Act(m_engine, intent); }

void CShockwaveflash1::showEvent(QShowEvent *e) {
    QWidget::showEvent(e);
    // The engine starts after the windows are up, never before the first show.
    m_engine.Start();
}

QImage CShockwaveflash1::grabFramebuffer() const { return m_window->Grab(); }

quint64 CShockwaveflash1::FramesDrawn() const { return m_window->FramesDrawn(); }

void CShockwaveflash1::frameReady() {
    if (m_window->isExposed()) {
        m_window->ShowFrame();
        return;
    }
    // Nothing will paint: draw anyway so mpv's video output is not kept waiting.
    m_window->DrawUnseen();
}

void CShockwaveflash1::resizeEvent(QResizeEvent *e) {
    QWidget::resizeEvent(e);
    m_container->setGeometry(rect());
    m_controls->SetArea(size());
}

void CShockwaveflash1::showControls() {
    // Nothing to control without a movie: no controls over the blank or over a failure's reason.
    if (!m_engine.HasVideo()) return;
    m_controls->SetVisible(true);
    m_idle->start();
}

void CShockwaveflash1::hideControlsWhenIdle() {
    // Kept while the pointer rests on them and while a bar is dragged;
    if (m_controls->Busy()) {
        m_idle->start();
        return;
    }
    // and while paused, with no timer going meanwhile: playing again starts the count afresh.
    if (m_engine.State().paused) return;
    m_controls->SetVisible(false);
}

void CShockwaveflash1::mousePressEvent(QMouseEvent *e) {
    setFocus(Qt::MouseFocusReason);
    if (e->button() == Qt::LeftButton && m_controls->Press(e->position().toPoint())) {
        m_idle->start();
        return e->accept();
    }
    QWidget::mousePressEvent(e);
}

void CShockwaveflash1::mouseMoveEvent(QMouseEvent *e) {
    m_controls->Move(e->position().toPoint());
    showControls();
    QWidget::mouseMoveEvent(e);
}

void CShockwaveflash1::mouseReleaseEvent(QMouseEvent *e) {
    if (e->button() == Qt::LeftButton) m_controls->Release(e->position().toPoint());
    QWidget::mouseReleaseEvent(e);
}

void CShockwaveflash1::enterEvent(QEnterEvent *e) {
    showControls();
    QWidget::enterEvent(e);
}

void CShockwaveflash1::leaveEvent(QEvent *e) {
    // The pointer left: the controls go soon, unless the keyboard brings them back.
    m_controls->Leave();
    if (m_controls->IsVisible() && !m_controls->Busy()) m_idle->start(kIdleMs / 3);
    QWidget::leaveEvent(e);
}

void CShockwaveflash1::focusInEvent(QFocusEvent *e) {
    showControls();
    QWidget::focusInEvent(e);
}

void CShockwaveflash1::mouseDoubleClickEvent(QMouseEvent *e) {
    // On the controls the second click is a click; on the picture it does nothing (no full
    // screen).
    if (e->button() == Qt::LeftButton) m_controls->Press(e->position().toPoint());
    e->accept();
}

void CShockwaveflash1::wheelEvent(QWheelEvent *e) {
    if (!m_engine.HasCore()) return e->ignore();
    // One notch (120) is one volume step; touchpads send it in pieces.
    m_wheelRest += e->angleDelta().y();
    const int steps = m_wheelRest / 120;
    m_wheelRest -= steps * 120;
    if (steps) act({MovieIntent::StepVolume, steps * kStepVolume});
    showControls();
    e->accept();
}

void CShockwaveflash1::keyPressEvent(QKeyEvent *e) {
    if (!m_engine.HasCore() || (e->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier))) {
        QWidget::keyPressEvent(e);  // Esc, Alt+F4 and the like go on to the window
        return;
    }
    const int key = e->key();
    // Shift+N / Shift+P: 次へ / 前へ (the letters alone stay free).
    if ((key == Qt::Key_N || key == Qt::Key_P) && (e->modifiers() & Qt::ShiftModifier)) {
        act({MovieIntent::Step, key == Qt::Key_N ? 1.0 : -1.0});
        e->accept();
        return;
    }
    switch (key) {
    case Qt::Key_Space:
    case Qt::Key_K:
        act({MovieIntent::TogglePause});
        break;
    case Qt::Key_Left:
        act({MovieIntent::SeekBy, -kStepSeek});
        break;
    case Qt::Key_Right:
        act({MovieIntent::SeekBy, kStepSeek});
        break;
    case Qt::Key_J:
        act({MovieIntent::SeekBy, -kLongSeek});
        break;
    case Qt::Key_L:
        act({MovieIntent::SeekBy, kLongSeek});
        break;
    case Qt::Key_Up:
        act({MovieIntent::StepVolume, kStepVolume});
        break;
    case Qt::Key_Down:
        act({MovieIntent::StepVolume, -kStepVolume});
        break;
    case Qt::Key_M:
        act({MovieIntent::ToggleMute});
        break;
    case Qt::Key_Home:
        act({MovieIntent::SeekTo, 0});
        break;
    case Qt::Key_BracketLeft:
        act({MovieIntent::StepSpeed, -1});
        break;
    case Qt::Key_BracketRight:
        act({MovieIntent::StepSpeed, 1});
        break;
    case Qt::Key_Backspace:
        act({MovieIntent::SetSpeed, 1});
        break;
    case Qt::Key_C:
        act({MovieIntent::ToggleCaption});
        break;
    default:
        if (key >= Qt::Key_0 && key <= Qt::Key_9) {
            act({MovieIntent::SeekToFraction, (key - Qt::Key_0) / 10.0});
            break;
        }
        QWidget::keyPressEvent(e);
        return;
    }
    e->accept();
    showControls();
}

void CShockwaveflash1::addCaptionMenu(QMenu &menu) {
    QMenu *captions = menu.addMenu(QStringLiteral("字幕"));
    const QList<CaptionTrack> &tracks = m_engine.Captions();
    const int inUse = m_engine.CaptionInUse();
    for (int i = -1; i < tracks.size(); ++i) {
        QAction *a = captions->addAction(i < 0 ? QStringLiteral("オフ") : CaptionName(tracks[i]));
        a->setCheckable(true);
        a->setChecked(i == inUse);
        connect(a, &QAction::triggered, this, [this, i] { act({MovieIntent::ChooseCaption, double(i)}); });
    }
    // Nothing to choose for a movie without captions.
    captions->setEnabled(!tracks.isEmpty());
}

void CShockwaveflash1::addQualityMenu(QMenu &menu) {
    // 自動 always; a height only where the movie's server names pictures of it.
    QMenu *quality = menu.addMenu(QStringLiteral("画質"));
    const QList<int> offered = OfferedHeights(m_engine.VideoHeights());
    const int marked = MarkedHeight(m_engine.Quality(), offered);
    for (const int height : QList<int>{0} + offered) {
        QAction *a = quality->addAction(QualityText(height));
        a->setCheckable(true);
        a->setChecked(height == marked);
        connect(a, &QAction::triggered, this, [this, height] { act({MovieIntent::SetQuality, double(height)}); });
    }
}

void CShockwaveflash1::SetKeepMenu(const QString &state, bool offered) {
    m_keepShown = true;
    m_keepState = state;
    m_keepOffered = offered;
    showKeepMenu();
}

void CShockwaveflash1::showKeepMenu() {
    if (!m_keepMenu) return;
    m_keepStateItem->setText(m_keepState);
    // Asked again after it stopped: the same 保存, under the reason.
    m_keepItem->setText(m_keepState.isEmpty() ? QStringLiteral("保存") : QStringLiteral("もう一度保存"));
    // Items not offered are taken out rather than hidden, so assistive tools do not list them.
    const auto place = [this](QAction *item, bool in, QAction *before) {
        const bool there = m_keepMenu->actions().contains(item);
        if (in && !there) m_keepMenu->insertAction(before, item);
        if (!in && there) m_keepMenu->removeAction(item);
    };
    place(m_keepItem, m_keepOffered, m_keepEnd);
    place(m_keepStateItem, !m_keepState.isEmpty(),
          m_keepMenu->actions().contains(m_keepItem) ? m_keepItem.data() : m_keepEnd.data());
}

void CShockwaveflash1::addKeepMenu(QMenu &menu) {
    if (!m_keepShown) return;
    m_keepMenu = &menu;
    m_keepStateItem = new QAction(&menu);
    m_keepStateItem->setEnabled(false);
    m_keepItem = new QAction(&menu);
    connect(m_keepItem, &QAction::triggered, this, &CShockwaveflash1::keepRequested);
    m_keepEnd = menu.addSeparator();
    showKeepMenu();
}

void CShockwaveflash1::contextMenuEvent(QContextMenuEvent *e) {
    if (!m_engine.HasCore() || !m_engine.Settings().contextMenu) {
        e->ignore();
        return;
    }
    QMenu menu(this);
    const PlaybackState &now = m_engine.State();
    const bool paused = now.paused;
    QAction *play = menu.addAction(paused ? QStringLiteral("再生") : QStringLiteral("一時停止"));
    QAction *loop = menu.addAction(QStringLiteral("ループ再生"));
    loop->setCheckable(true);
    loop->setChecked(now.loop);
    QMenu *speeds = menu.addMenu(QStringLiteral("再生速度"));
    for (double speed : kSpeeds) {
        QAction *a = speeds->addAction(SpeedText(speed));
        a->setCheckable(true);
        a->setChecked(qFuzzyCompare(speed, now.speed));
        connect(a, &QAction::triggered, this, [this, speed] { act({MovieIntent::SetSpeed, speed}); });
    }
    QAction *next = menu.addAction(QStringLiteral("次へ"));
    next->setEnabled(m_engine.HasNextMovie());
    QAction *previous = menu.addAction(QStringLiteral("前へ"));
    previous->setEnabled(m_engine.HasPreviousMovie());
    addKeepMenu(menu);
    addCaptionMenu(menu);
    addQualityMenu(menu);
    QAction *full = nullptr;
    if (m_engine.Settings().allowFullScreen) {
        full = menu.addAction(QStringLiteral("全画面表示"));
        full->setCheckable(true);
        full->setChecked(window()->isFullScreen());
    }
    QAction *chosen = menu.exec(e->globalPos());
    if (chosen == play) {
        act({MovieIntent::SetPaused, paused ? 0.0 : 1.0});
    } else if (chosen == loop) {
        act({MovieIntent::SetLooping, loop->isChecked() ? 1.0 : 0.0});
    } else if (chosen == next || chosen == previous) {
        act({MovieIntent::Step, chosen == next ? 1.0 : -1.0});
    } else if (full && chosen == full) {
        window()->setWindowState(window()->windowState() ^ Qt::WindowFullScreen);
    }
}
