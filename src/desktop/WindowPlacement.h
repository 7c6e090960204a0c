#pragma once
// Where the Player and the history window were left, kept in Zembrin.ini (section SYSTEM, keys
// PLAYERX, PLAYERY, PLAYERW, PLAYERH, HISTORYX, HISTORYY, which the Windows program ignores).
#include <QList>
#include <QPoint>
#include <QRect>

class SettingsFile;
class QWidget;

struct WindowPlacement {
    QRect player;     // frame position and client size; invalid when not kept
    QPoint history;   // frame position
    bool hasHistory = false;

    // Missing or damaged keys leave that window unplaced.
    void Load(SettingsFile &file);
    void Save(SettingsFile &file) const;  // Set only: the caller saves
};

// Whether the top-left corner of a window at r (where its title bar is grabbed) lies on one of
// the screens' available areas.
bool LiesOnScreen(const QRect &r, const QList<QRect> &screens);

// For the first start: the Player's top-left, right of the main window when it fits on the
// screen, else below it, else left of it; so the main window does not cover it.
QPoint BesideMainWindow(const QRect &main, const QSize &player, const QRect &screen);

// Gives the windows their kept places (positions only where the platform lets a program place
// its windows, and only on a screen); the first start puts the Player beside the main window.
void PlaceWindows(const WindowPlacement &kept, QWidget *main, QWidget *player, QWidget *history);
// Where the windows are now; the history window's place only once it has been shown (or was kept).
WindowPlacement CaptureWindows(const WindowPlacement &kept, QWidget *player, QWidget *history);
