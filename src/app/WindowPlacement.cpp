/*
 * Keeps the places of the player and history windows in a settings file and restores them at the
 * next start. Load reads the numbers, PlaceWindows applies them where they still fit a screen, and
 * CaptureWindows takes the current ones for Save. The player is kept with position and size, the
 * history window with its position only.
 */
#include "app/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "platform/Profile.h"

namespace {
const QString kSection = QStringLiteral("SYSTEM");
constexpr int kLimit = 100000;  // pixels; beyond is no screen
constexpr int kGap = 8;

// A whole number in range, or nothing.
bool readInt(const ProfileFile &file, const QString &key, int min, int *out) {
    // Empty or non-numeric text leaves ok false, and the caller's variable then stays untouched.
    bool ok = false;
    const int v = file.GetString(kSection, key).toInt(&ok);
    if (!ok || v < min || v > kLimit) return false;
    *out = v;
    return true;
}
}  // namespace

void WindowPlacement::Load(const ProfileFile &file) {
    // Filled only by readInt. The && chains stop at the first bad value, so these are read only
    // after each one needed has been accepted; a single bad player value discards the whole
    // rectangle.
    int x, y, w, h;
    player = QRect();
    if (readInt(file, QStringLiteral("PLAYERX"), -kLimit, &x) && readInt(file, QStringLiteral("PLAYERY"), -kLimit, &y) &&
        readInt(file, QStringLiteral("PLAYERW"), 1, &w) && readInt(file, QStringLiteral("PLAYERH"), 1, &h))
        player = QRect(x, y, w, h);
    hasHistory = readInt(file, QStringLiteral("HISTORYX"), -kLimit, &x) &&
                 readInt(file, QStringLiteral("HISTORYY"), -kLimit, &y);
    history = hasHistory ? QPoint(x, y) : QPoint();
}

void WindowPlacement::Save(ProfileFile &file) const {
    // An invalid rectangle writes nothing, so entries already in the file stay as they are.
    if (player.isValid()) {
        file.SetInt(kSection, u"PLAYERX", player.x());
        file.SetInt(kSection, u"PLAYERY", player.y());
        file.SetInt(kSection, u"PLAYERW", player.width());
        file.SetInt(kSection, u"PLAYERH", player.height());
    }
    if (hasHistory) {
        file.SetInt(kSection, u"HISTORYX", history.x());
        file.SetInt(kSection, u"HISTORYY", history.y());
    }
}

bool LiesOnScreen(const QRect &r, const QList<QRect> &screens) {
    // Tests only a strip at the top left, at most 64 by 24 pixels, which must lie wholly within
    // one screen. On a screen 1920 wide, a window at x 1850 covers 1850 to 1913 and passes; at x
    // 1900 the strip reaches 1963 and fails. A width of 0 or less counts as 64.
    const QRect grip(r.topLeft(), QSize(qMin(r.width() > 0 ? r.width() : 64, 64), 24));
    for (const QRect &s : screens)
        if (s.contains(grip)) return true;
    return false;
}

QPoint BesideMainWindow(const QRect &main, const QSize &player, const QRect &screen) {
    // QRect::right() is the last pixel inside, hence the + 1: a main window at x 100 and 400 wide
    // has right() 499, so the player starts at 508, leaving 8 pixels free. Right, below and left
    // are tried in that order, and the whole player must fit.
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
    // The available area leaves out space reserved by panels and docks, where the platform reports
    // it.
    for (const QScreen *s : QGuiApplication::screens()) out << s->availableGeometry();
    return out;
}
}  // namespace

void PlaceWindows(const WindowPlacement &kept, QWidget *main, QWidget *player, QWidget *history) {
    // Wayland compositors place windows themselves: only the size is ours there.
    const bool positions = !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    const QList<QRect> screens = screenAreas();
    if (kept.player.isValid()) {
        // The size comes back even when the kept position is no longer on a screen.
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
    // pos() includes the window frame and size() does not, which matches the move() and resize()
    // that PlaceWindows uses to restore them.
    now.player = QRect(player->pos(), player->size());
    // A history window never shown has no place of its own yet.
    now.hasHistory = kept.hasHistory || history->testAttribute(Qt::WA_WState_Created);
    // Taken in either case; Save ignores it while hasHistory is false.
    now.history = history->pos();
    return now;
}
