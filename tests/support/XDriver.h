#pragma once
// Drives windows of the real program on an X display with xdotool, as a person would: finds
// them by title and clicks the controls of a layout at their place.
#include <QPoint>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

struct DialogTemplate;

class XDriver {
public:
    explicit XDriver(const QProcessEnvironment &env) : m_env(env) {}

    // Runs a tool on the display (up to 20 s); its standard output.
    QString run(const QString &program, const QStringList &args) const;
    // Visible windows whose title is exactly `title`.
    QStringList windows(const QString &title) const;
    // The first visible window of that title not in `except`; waits up to 20 s, empty if none.
    QString waitForWindow(const QString &title, const QStringList &except = {}) const;
    // Clicks (button 1 left, 3 right) the centre of control `id` of layout `t` in window `wid`;
    // `origin` is where the layout's client area starts inside that window.
    void clickControl(const QString &wid, const DialogTemplate &t, int id, QPoint origin = QPoint(),
                      int button = 1) const;
    void clickAt(const QString &wid, QPoint at, int button = 1) const;
    // Key names as xdotool knows them ("Escape", "a").
    void key(const QString &name) const;
    void type(const QString &text) const;

    // Where the control panel starts inside the main window.
    static QPoint PanelOrigin();

private:
    QProcessEnvironment m_env;
};
