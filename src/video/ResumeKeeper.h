#pragma once
// Keeps where each video stopped in its history entry, as it plays (at most every 5 s, on
// pause, when another video is loaded, at exit), and starts a video again where it stopped.
#include <QElapsedTimer>
#include <QObject>
#include <QString>

class CHistoryDlg;
class MovieEngine;

class ResumeKeeper : public QObject {
    Q_OBJECT
public:
    static constexpr int SaveIntervalMs = 5000;

    ResumeKeeper(MovieEngine &engine, CHistoryDlg &history, QObject *parent = nullptr);

    // videoId is about to be loaded: records where the current one stands, and starts
    // videoId at its saved position once its length is known.
    void Starting(const QString &videoId);
    // Records where the current video stands (on the way out).
    void Flush();

private:
    void onStateChanged();
    void onTimePos(double seconds);
    void tryResume();
    void record();

    MovieEngine &m_engine;
    CHistoryDlg &m_history;
    QString m_id;          // what plays, empty before the first load
    int m_resumeAt = -1;   // saved position to seek to once the length is known; -1 done
    bool m_loaded = false; // the current load has opened
    bool m_wasPaused = false;
    QElapsedTimer m_sinceSave;
};
