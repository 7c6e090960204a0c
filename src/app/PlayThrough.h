#pragma once
// Playing a queue through: while the video playing is the queue's current entry and another
// follows it, the Player does not loop it; at its end the next playable entry plays (ループ再生
// on: after the last, the first). The next one's movie is asked about while the current plays,
// so its start time is waited out by then. 次へ / 前へ of the Player come here and go to the
// queue window. Owned by the main window, which owns both sides.
#include <QElapsedTimer>
#include <QObject>
#include <QString>

class CControlDlg;
class CQueueDlg;
class MovieEngine;

class PlayThrough : public QObject {
    Q_OBJECT
public:
    // The next one is asked about again this long before the end when its answer is older
    // than the rest of what a prepared answer is good for.
    static constexpr double kLeadSeconds = 30;

    PlayThrough(CQueueDlg &queue, CControlDlg &control, MovieEngine &engine, QObject *parent = nullptr);

    // The entry that plays at the current one's end: the next playable one, else with ループ再生
    // the first playable one when that is another; -1 none.
    int Following() const;

private:
    // The video playing is the queue's current entry.
    bool playingQueue() const;
    // The engine told whether to play through and what 次へ / 前へ reach.
    void update();
    void ended();
    // The current entry's Load failed before it opened: marked, and the one after it plays.
    // Each failure marks one more entry, so a queue where nothing plays stops after one round.
    void failed();
    void prepare();

    CQueueDlg &m_queue;
    CControlDlg &m_control;
    MovieEngine &m_engine;
    QString m_opened;       // the movie last opened: a failure after that is no failed Load
    QString m_prepared;     // the ID asked ahead for the current video, empty none
    QElapsedTimer m_askedAt;
};
