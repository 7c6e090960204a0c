#pragma once
// Drives real program windows on the X display the tests run on, as a person would: xdotool
// for finding windows, keys and clicks, ImageMagick's import for screenshots; and the close
// request a window manager sends, for windows of this process.
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

struct DialogTemplate;
class QWidget;

// Runs a tool to its end (at most deadlineMs) and returns its standard output; exitCode is -1
// when it crashed or did not end.
QByteArray runTool(const QString &program, const QStringList &args, int *exitCode = nullptr, int deadlineMs = 20000);

// How long a test waits for a window of the program to appear: a program starting beside other
// builds and tests on a loaded machine (or under the sanitizers) can take many seconds.
constexpr int kWindowDeadlineMs = 60000;

// The visible windows whose title is exactly `title`; with wait, up to kWindowDeadlineMs until
// one appears.
QStringList windowIds(const QString &title, bool wait = true);

// The visible windows of process pid (menus included, which have no title).
QStringList visibleWindowsOf(qint64 pid);
// Waits up to kWindowDeadlineMs for a visible window of pid that is not in before; empty if
// none came.
QString newWindowOf(qint64 pid, const QStringList &before);
// The window's size in pixels; empty when xdotool cannot tell.
QSize windowSize(const QString &wid);

void xdo(const QStringList &args);

// Moves the pointer to `at` inside the window and clicks `button` there.
void clickAt(const QString &wid, QPoint at, const QString &button = QStringLiteral("1"));

// Clicks the centre of control `id` of `layout`, in the window `wid`. A child layout (a panel)
// is placed where its own rectangle puts it, as DialogWindow::Create does. False when the
// layout has no such control.
bool clickControl(const QString &wid, const DialogTemplate &layout, int id);

// A screenshot of the window; null when import failed.
QImage grabWindow(const QString &wid);

// Sends the top-level window what a window manager sends for its close box (WM_PROTOCOLS /
// WM_DELETE_WINDOW) through the X server. False when this process is not on X11.
bool requestWindowClose(QWidget *window);

// Gives the X keyboard focus to no window, as when the user works in another program: none of
// this process's windows stays active. False when this process is not on X11.
bool focusNoWindow();
