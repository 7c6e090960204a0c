#pragma once
// The media-player interface on the session bus (org.mpris.MediaPlayer2.zembrin), so media
// keys, the desktop's player panel and playerctl reach the Player. Without a bus: nothing.
// Mpris keeps the state and does the work; the adaptors MprisRoot and MprisPlayer only forward.
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QObject>
#include <QVariantMap>

#include "desktop/MprisPlayer.h"

class DesktopHost;
class MovieEngine;

class Mpris : public QObject, private MprisPlayerTarget {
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

    QDBusObjectPath trackId() const;
    void seekTo(double seconds);
    void onStateChanged();
    void onTimePos(double seconds);
    void sendChanged(const QString &interface, const QVariantMap &changed);

    DesktopHost &m_host;
    MprisPlayer *m_player = nullptr;
    QString m_serviceName;
    // What the desktop was last told, so only changes are announced.
    QString m_sentStatus;
    QVariantMap m_sentMetadata;
    double m_sentVolume = -1;
    double m_sentRate = -1;
    // Where the movie should be now if it plays on; a jump from that is a seek.
    double m_lastPos = -1;
    QElapsedTimer m_sinceLastPos;
};
