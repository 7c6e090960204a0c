#pragma once
// The Load prepared before Load: once the VideoID box holds an ID and has stayed unchanged for a
// moment (at once after a paste), its title lookup runs in the background, one at a time, and
// the movie's first question (its HEAD) is asked beside it, once, so a Load of that ID finds
// both ready. A change of the box abandons them; a failed lookup is kept for nobody (Load asks
// again and shows what it finds); both answers are good for kAheadKeepMs.
// Everything here happens on the UI thread but the requests themselves (Background.h).
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

#include "player/MovieAnswer.h"

// What is asked ahead of Load is good for this long; an older answer is asked again.
constexpr qint64 kAheadKeepMs = 60000;

class PreparedLoad : public QObject {
    Q_OBJECT
public:
    static constexpr int kQuietMs = 300;  // the box unchanged this long: the user stopped typing

    explicit PreparedLoad(QObject *parent = nullptr);
    ~PreparedLoad() override;  // abandons a running lookup and waits for it to end

    // How the movie of an ID is asked about (the Player's); none: only the title is prepared.
    void SetMovieAsker(std::function<MovieQuestion(const QString &id)> ask) { m_askMovie = std::move(ask); }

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
    // For a Load of id: the movie's question asked with its lookup, while fresh; else none
    // (Load asks it then).
    MovieQuestion TakeMovie(const QString &id);

    // The video likely to play next (a queue's next entry, whose title the list gave): its
    // movie's question asked now, and again on a later call, kept for TakeMovie as a lookup's is.
    // A Load of another ID abandons it.
    void PrepareNext(const QString &id);
    QString NextPrepared() const { return m_next.url.isEmpty() ? QString() : m_nextId; }

    // How old an answer may be for Take; tests shorten it.
    void SetKeepMs(qint64 ms) { m_keepMs = ms; }

    // Abandons everything and waits for a running lookup to end; nothing starts after it.
    void Shutdown();

signals:
    // A background lookup of id begins, and its movie's question (that ID is likely next).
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
    std::function<MovieQuestion(const QString &)> m_askMovie;
    QString m_nextId;     // PrepareNext's
    MovieQuestion m_next;
};
