#pragma once
// The media-player interface on the session bus (org.mpris.MediaPlayer2.zembrin), so media
// keys, the desktop's player panel and playerctl reach the Player. Without a bus: nothing.
// Mpris keeps the state and does the work; the adaptors MprisRoot, MprisPlayer and
// MprisTrackList only forward. The track list is the queue window's queue.
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QObject>
#include <QVariantMap>

#include "desktop/MprisPlayer.h"
#include "desktop/MprisTrackList.h"

class DesktopHost;
class CQueueDlg;
class MovieEngine;

class Mpris : public QObject, private MprisPlayerTarget, private MprisTrackListTarget {
    Q_OBJECT
public:
    explicit Mpris(DesktopHost &host, QObject *parent = nullptr);
    ~Mpris() override;

    // Once the windows exist: follows the Player and takes the name. False without a bus.
    bool Start();

private:
    QString PlaybackStatus() const override;
    QVariantMap Metadata() const override;
    double Volume() const override;
    void SetVolume(double volume) override;
    double Rate() const override;
    void SetRate(double rate) override;
    qlonglong Position() const override;
    void SetPaused(bool paused) override;
    void PlayPause() override;
    void Stop() override;
    void Seek(qlonglong offsetUs) override;
    void SetPosition(const QDBusObjectPath &trackId, qlonglong positionUs) override;
    void OpenUri(const QString &uri) override;
    bool CanGoNext() const override;
    bool CanGoPrevious() const override;
    void Next() override;
    void Previous() override;

    QList<QDBusObjectPath> Tracks() const override;
    QList<QVariantMap> TracksMetadata(const QList<QDBusObjectPath> &tracks) const override;
    void GoTo(const QDBusObjectPath &track) override;

    QDBusObjectPath trackId() const;
    // The queue entry playing now (the queue's current one, while the Player has its video); -1 none.
    int playingEntry() const;
    void onQueueChanged();
    void seekTo(double seconds);
    void onStateChanged();
    void onTimePos(double seconds);
    void sendChanged(const QString &interface, const QVariantMap &changed, const QStringList &invalidated = {});

    DesktopHost &m_host;
    MprisPlayer *m_player = nullptr;
    MprisTrackList *m_trackList = nullptr;
    QString m_serviceName;
    // What the desktop was last told, so only changes are announced.
    QString m_sentStatus;
    QVariantMap m_sentMetadata;
    double m_sentVolume = -1;
    double m_sentRate = -1;
    int m_sentCanGoNext = -1;  // -1: not told yet
    int m_sentCanGoPrevious = -1;
    QList<QDBusObjectPath> m_sentTracks;
    // Where the movie should be now if it plays on; a jump from that is a seek.
    double m_lastPos = -1;
    QElapsedTimer m_sinceLastPos;
};
