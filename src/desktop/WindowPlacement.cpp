/*
 * Keeps window places across runs: Load() reads them, PlaceWindows() applies them,
 * CaptureWindows() takes the present ones and Save() writes them. Player and history are handled
 * apart, each either complete or absent. A kept position is used only if the window's top-left
 * corner would land on a present screen, and a player without kept geometry goes beside the main
 * window.
 */
#include "desktop/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <climits>

#include "res/SettingsFile.h"

namespace {
constexpr int kLimit = 100000;  // pixels; beyond is no screen
constexpr int kGap = 8;

// A whole number in range, or nothing.
bool readInt(SettingsFile &file, const SettingsKey &key, int min, int *out) {
    // INT_MIN lies below every min passed here, so as the default it cannot be confused with a
    // value in range.
    const int v = file.GetInt(key, min, kLimit, INT_MIN);
    if (v == INT_MIN) return false;
    *out = v;
    return true;
}
}  // namespace

void WindowPlacement::Load(SettingsFile &file) {
    using namespace SettingsKeys;
    int x, y, w, h;
    player = QRect();
    // All four or none: one missing number leaves player a null rectangle, which PlaceWindows()
    // treats as never saved.
    if (readInt(file, PlayerX, -kLimit, &x) && readInt(file, PlayerY, -kLimit, &y) && readInt(file, PlayerW, 1, &w) &&
        readInt(file, PlayerH, 1, &h))
        player = QRect(x, y, w, h);
    hasHistory = readInt(file, HistoryX, -kLimit, &x) && readInt(file, HistoryY, -kLimit, &y);
    history = hasHistory ? QPoint(x, y) : QPoint();
}

void WindowPlacement::Save(SettingsFile &file) const {
    using namespace SettingsKeys;
    if (player.isValid()) {
        file.SetInt(PlayerX, player.x());
        file.SetInt(PlayerY, player.y());
        file.SetInt(PlayerW, player.width());
        file.SetInt(PlayerH, player.height());
    }
    if (hasHistory) {
        file.SetInt(HistoryX, history.x());
        file.SetInt(HistoryY, history.y());
    }
}

bool LiesOnScreen(const QRect &r, const QList<QRect> &screens) {
    // A piece of at most 64 by 24 pixels at the top-left corner must fit whole in one screen. On a
    // screen from 0 to 1919, a wide window at x 1856 passes (1856 to 1919) and at 1857 does not.
    const QRect grip(r.topLeft(), QSize(qMin(r.width() > 0 ? r.width() : 64, 64), 24));
    for (const QRect &s : screens)
        if (s.contains(grip)) return true;
    return false;
}

QPoint BesideMainWindow(const QRect &main, const QSize &player, const QRect &screen) {
    // QRect::right() is the last pixel inside, hence the + 1. A main window at x 100, 400 wide,
    // has right() 499, so the player starts at 508.
    const QPoint right(main.right() + 1 + kGap, main.top());
    if (screen.contains(QRect(right, player))) return right;
    const QPoint below(main.left(), main.bottom() + 1 + kGap);
    if (screen.contains(QRect(below, player))) return below;
    const QPoint left(main.left() - kGap - player.width(), main.top());
    if (screen.contains(QRect(left, player))) return left;
    return screen.topLeft();  // a screen too small for both
}

namespace {
QList<QRect> screenAreas() {
    QList<QRect> out;
    for (const QScreen *s : QGuiApplication::screens()) out << s->availableGeometry();
    return out;
}
}  // namespace

void PlaceWindows(const WindowPlacement &kept, QWidget *main, QWidget *player, QWidget *history) {
    // Wayland compositors place windows themselves: only the size is ours there.
    const bool positions = !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    const QList<QRect> screens = screenAreas();
    if (kept.player.isValid()) {
        player->resize(kept.player.size());
        if (positions && LiesOnScreen(kept.player, screens)) player->move(kept.player.topLeft());
    } else if (positions && main->screen()) {
        player->move(BesideMainWindow(main->frameGeometry(), player->frameGeometry().size(),
                                      main->screen()->availableGeometry()));
    }
    if (positions && kept.hasHistory && LiesOnScreen(QRect(kept.history, history->frameGeometry().size()), screens))
        history->move(kept.history);
}

WindowPlacement CaptureWindows(const WindowPlacement &kept, QWidget *player, QWidget *history) {
    WindowPlacement now;
    // pos() counts the frame and size() does not, the same pair that move() and resize() take;
    // with the frame counted in the size, the window would grow at each start.
    now.player = QRect(player->pos(), player->size());
    // A history window never shown has no place of its own yet.
    now.hasHistory = kept.hasHistory || history->testAttribute(Qt::WA_WState_Created);
    now.history = history->pos();
    return now;
}
