#pragma once
// A movie the server holds back till its start time (its pre-roll): counts the seconds down,
// once a second, and says when the time has come.
#include <QObject>
#include <QTimer>

class StartCountdown : public QObject {
    Q_OBJECT
public:
    explicit StartCountdown(QObject *parent = nullptr);

    // Counts down to startsAt (ms since the epoch): tick at once and at each whole second of
    // the count, then due. A new Start replaces the running one.
    void Start(qint64 startsAt);
    void Stop() { m_timer.stop(); }

signals:
    void tick(qint64 msLeft);
    void due();

private:
    QTimer m_timer;
    qint64 m_startsAt = 0;
};
