/*
 * Declares the D-Bus face of the Player as a Qt adaptor: property reads go to the getters, method
 * calls to the public slots. Nothing is stored here but the owner, which supplies the state.
 */
#pragma once
// org.mpris.MediaPlayer2.Player: what plays and the commands of the desktop's player controls.
#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QVariantMap>

class Mpris;

class MprisPlayer : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
    Q_PROPERTY(double Rate READ Rate WRITE SetRate)
    Q_PROPERTY(double MinimumRate READ Rate)
    Q_PROPERTY(double MaximumRate READ Rate)
    Q_PROPERTY(QVariantMap Metadata READ Metadata)
    Q_PROPERTY(double Volume READ Volume WRITE SetVolume)
    Q_PROPERTY(qlonglong Position READ Position)
    Q_PROPERTY(bool CanGoNext READ No)
    Q_PROPERTY(bool CanGoPrevious READ No)
    Q_PROPERTY(bool CanPlay READ Yes)
    Q_PROPERTY(bool CanPause READ Yes)
    Q_PROPERTY(bool CanSeek READ Yes)
    Q_PROPERTY(bool CanControl READ Yes)
public:
    explicit MprisPlayer(Mpris *owner);

    QString PlaybackStatus() const;
    // The lowest and highest rates read this too, so 1.0 is the only rate offered and SetRate has
    // nothing to do.
    double Rate() const { return 1.0; }
    void SetRate(double) {}
    QVariantMap Metadata() const;
    double Volume() const;
    void SetVolume(double volume);
    qlonglong Position() const;
    // Shared getters for the fixed Can... properties.
    bool No() const { return false; }
    bool Yes() const { return true; }

public slots:
    // The interface requires both methods; CanGoNext and CanGoPrevious tell clients they have no
    // effect.
    void Next() {}
    void Previous() {}
    void Pause();
    void PlayPause();
    void Stop();
    void Play();
    void Seek(qlonglong offsetUs);
    void SetPosition(const QDBusObjectPath &trackId, qlonglong positionUs);
    void OpenUri(const QString &uri);

signals:
    // Emitted by Mpris, in microseconds.
    void Seeked(qlonglong positionUs);

private:
    // Also the QObject parent, so it outlives the adaptor.
    Mpris *m_owner;
};
