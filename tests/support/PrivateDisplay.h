#pragma once
// An X display of a test's own (Xvfb), for tests that change the display (a window manager)
// or drive it with synthetic input, so they cannot disturb the tests running beside them.
// While it lives, this process's DISPLAY names it: the tools of XWindows.h and the programs the
// test starts go there (this process's own windows stay where they were).
//
//     PrivateDisplay display;
//     QVERIFY2(display.isRunning(), qPrintable(display.errorString()));
#include <QByteArray>
#include <QProcess>
#include <QString>

class PrivateDisplay {
public:
    // Starts Xvfb on a free display number (1280x1024, 24 bits) and waits for it (up to 20 s).
    PrivateDisplay();
    // Stops the server and gives DISPLAY back its former value.
    ~PrivateDisplay();
    // Ends the server now, as a display that goes away under its clients (DISPLAY stays).
    void end();
    PrivateDisplay(const PrivateDisplay &) = delete;
    PrivateDisplay &operator=(const PrivateDisplay &) = delete;

    bool isRunning() const { return !m_name.isEmpty(); }
    QString errorString() const { return m_error; }
    QString name() const { return m_name; }  // ":N"

private:
    QProcess m_xvfb;
    QString m_name;
    QString m_error;
    QByteArray m_previous;
};
