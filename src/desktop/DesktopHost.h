#pragma once
// What the desktop room asks of the program's windows (app/ answers): the Player's engine,
// what it shows, and the requests a desktop may make of a running Zembrin.
#include <QString>

class CQueueDlg;
class MovieEngine;

class DesktopHost {
public:
    // Null before the Player exists.
    virtual MovieEngine *Engine() const = 0;
    // The queue window, whose queue the desktop sees as its track list; null for none.
    virtual CQueueDlg *Queue() const = 0;
    // The ID the Player was last given; empty for none.
    virtual QString CurrentId() const = 0;
    // id's title as the history keeps it, readable; empty when it has none.
    virtual QString Title(const QString &id) const = 0;
    // As if typed and Load pressed, from the event loop: the caller's answer goes out first.
    virtual void Load(const QString &target) = 0;
    virtual void Raise() = 0;
    virtual void Quit() = 0;

protected:
    ~DesktopHost() = default;
};
