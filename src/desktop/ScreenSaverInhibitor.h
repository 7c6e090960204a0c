#pragma once
// Keeps the screen saver off while a movie plays: not paused, not failed, not past its end.
// Speaks org.freedesktop.ScreenSaver on the session bus, or the desktop portal's Inhibit where
// the session offers only that. Without a bus it does nothing.
#include <QDBusObjectPath>
#include <QObject>

class MovieEngine;

class ScreenSaverInhibitor : public QObject {
    Q_OBJECT
public:
    explicit ScreenSaverInhibitor(MovieEngine &engine, QObject *parent = nullptr);
    // Releases a hold still taken, and waits for the answer: the process is about to end.
    ~ScreenSaverInhibitor() override;

    // Whether the engine's state asks for the screen saver to be held off.
    static bool ShouldInhibit(const MovieEngine &engine);
    bool Holding() const { return m_holding; }

private:
    void update();
    void take();
    void release(bool wait);

    MovieEngine &m_engine;
    bool m_holding = false;
    quint32 m_cookie = 0;            // from org.freedesktop.ScreenSaver
    bool m_haveCookie = false;
    QDBusObjectPath m_portalRequest;  // from the portal
    bool m_releaseOnAnswer = false;   // released while the hold was still being taken
};
