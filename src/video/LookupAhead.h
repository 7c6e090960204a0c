#pragma once
// The title lookup made before Load: once the VideoID box holds an ID and has stayed unchanged
// for a moment (at once after a paste), its lookup runs in the background, one at a time, so a
// Load of that ID finds the answer ready. A change of the box abandons it; a failure is kept
// for nobody (Load asks again and shows what it finds); an answer is good for kAheadKeepMs.
// Everything here happens on the UI thread but the request itself (Background.h).
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

#include "res/AheadOfLoad.h"

class LookupAhead : public QObject {
    Q_OBJECT
public:
    static constexpr int kQuietMs = 300;  // the box unchanged this long: the user stopped typing

    explicit LookupAhead(QObject *parent = nullptr);
    ~LookupAhead() override;  // abandons a running lookup and waits for it to end

    // Off: nothing is looked up before Load (the ID stays here until Load).
    void SetEnabled(bool on);
    bool Enabled() const { return m_enabled; }

    // The box's new text, as the user left it. More than one character arriving at once (a
    // paste, a drop) starts the lookup without the wait.
    void TextEdited(const QString &text);

    // A Load of id begins: nothing more is started for the box as it stands (Load asks itself),
    // and a lookup of another ID is abandoned.
    void LoadStarting(const QString &id);

    // For a Load of id: the lookup's text when one for id has succeeded less than the keeping
    // time ago, waiting with the windows alive for one still under way (ended early by a change
    // of the box or LongCommand::Abandon). False: Load asks the feed itself.
    bool Take(const QString &id, QString *text);

    // How old an answer may be for Take; tests shorten it.
    void SetKeepMs(qint64 ms) { m_keepMs = ms; }

    // Abandons everything and waits for a running lookup to end; nothing starts after it.
    void Shutdown();

signals:
    // A background lookup of id begins (the movie of that ID is likely to be loaded next).
    void lookupStarting(const QString &id);
    // A background lookup has ended (done or abandoned), for whoever waits on it.
    void lookupEnded();

private:
    struct Lookup;
    void start(const QString &id);
    void lookupDone();
    void abandonCurrent();
    bool running() const;

    bool m_enabled = true;
    bool m_shutdown = false;
    qint64 m_keepMs = kAheadKeepMs;
    QString m_text;       // the box as last seen
    QString m_waitingId;  // to look up when the running one has ended
    QTimer m_quiet;
    std::shared_ptr<Lookup> m_current;  // the newest lookup, running or ended
};
