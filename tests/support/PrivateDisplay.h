#pragma once
// An X display of a test's own (Xvfb), for tests that change the display (a window manager)
// or drive it with synthetic input, so they cannot disturb the tests running beside them.
//
//     PrivateDisplay display;
//     QVERIFY2(display.isRunning(), qPrintable(display.errorString()));
//     QProcess p; p.setProcessEnvironment(display.environment()); ...
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

class PrivateDisplay {
public:
    // Starts Xvfb on a free display number (1280x1024, 24 bits) and waits for it (up to 20 s).
    PrivateDisplay();
    // Stops the server.
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay &) = delete;
    PrivateDisplay &operator=(const PrivateDisplay &) = delete;

    bool isRunning() const { return !m_name.isEmpty(); }
    QString errorString() const { return m_error; }
    QString name() const { return m_name; }  // ":N"
    // This process's environment pointed at the display, for X11 clients only.
    QProcessEnvironment environment() const;

private:
    QProcess m_xvfb;
    QString m_name;
    QString m_error;
};
