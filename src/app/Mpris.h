#pragma once
// The media-player interface on the session bus (org.mpris.MediaPlayer2.zembrin), so media
// keys, the desktop's player panel and playerctl reach the Player. Without a bus: nothing.
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QObject>
#include <QVariantMap>

class CZembrinDlg;
class MovieEngine;
class MprisPlayer;

class Mpris : public QObject {
    Q_OBJECT
public:
    explicit Mpris(CZembrinDlg &main, QObject *parent = nullptr);
    ~Mpris() override;

    // Once the windows exist: follows the Player and takes the name. False without a bus.
    bool Start();

    MovieEngine *Engine() const;
    QString PlaybackStatus() const;  // "Playing", "Paused" or "Stopped"
    QVariantMap Metadata() const;
    QDBusObjectPath TrackId() const;
    void SeekTo(double seconds);
    void Open(const QString &target);
    void Raise();
    void Quit();

private:
    void onStateChanged();
    void onTimePos(double seconds);
    void sendChanged(const QString &interface, const QVariantMap &changed);

    CZembrinDlg &m_main;
    MprisPlayer *m_player = nullptr;
    QString m_serviceName;
    // What the desktop was last told, so only changes are announced.
    QString m_sentStatus;
    QVariantMap m_sentMetadata;
    double m_sentVolume = -1;
    // Where the movie should be now if it plays on; a jump from that is a seek.
    double m_lastPos = -1;
    QElapsedTimer m_sinceLastPos;
};
