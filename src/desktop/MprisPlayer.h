/*
 * Turns bus traffic for the player interface into plain virtual calls. QtDBus finds the properties
 * and slots through the meta-object, the commands pass straight to m_target, and Mpris answers
 * from the engine and the queue. The adaptor keeps no playback state. Its properties have no
 * NOTIFY signal, so Mpris sends PropertiesChanged itself, and it emits Seeked on this object.
 */
#pragma once
// org.mpris.MediaPlayer2.Player: what plays and the commands of the desktop's player controls.
// The adaptor only forwards: Mpris answers and acts (MprisPlayerTarget), and emits Seeked here.
#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QVariantMap>

class MprisPlayerTarget {
public:
    virtual QString PlaybackStatus() const = 0;  // "Playing", "Paused" or "Stopped"
    // With no video or an empty ID this holds just mpris:trackid, set to the NoTrack path.
    virtual QVariantMap Metadata() const = 0;
    virtual double Volume() const = 0;  // 0 to 1
    // Mpris clamps to 0..1 and scales to the engine's 0..100, so 1.4 sets 100.
    virtual void SetVolume(double volume) = 0;
    virtual double Rate() const = 0;     // the Player's speed
    virtual void SetRate(double rate) = 0;  // outside MinimumRate..MaximumRate: refused
    virtual qlonglong Position() const = 0;  // microseconds
    virtual void SetPaused(bool paused) = 0;
    virtual void PlayPause() = 0;
    virtual void Stop() = 0;
    // Relative to the current time: at 10 s, -15000000 gives -5 s and lands on 0; a target past a
    // known duration acts as Next.
    virtual void Seek(qlonglong offsetUs) = 0;
    // Ignored unless trackId is still the current track, so a late request cannot move a different
    // video; out-of-range positions are dropped, not clamped.
    virtual void SetPosition(const QDBusObjectPath &trackId, qlonglong positionUs) = 0;
    virtual void OpenUri(const QString &uri) = 0;
    // The queue's next / previous entry that can play; with none, Next / Previous do nothing.
    virtual bool CanGoNext() const = 0;
    virtual bool CanGoPrevious() const = 0;
    virtual void Next() = 0;
    virtual void Previous() = 0;

protected:
    ~MprisPlayerTarget() = default;
};

class MprisPlayer : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
    Q_PROPERTY(double Rate READ Rate WRITE SetRate)
    Q_PROPERTY(double MinimumRate READ MinimumRate)
    Q_PROPERTY(double MaximumRate READ MaximumRate)
    Q_PROPERTY(QVariantMap Metadata READ Metadata)
    Q_PROPERTY(double Volume READ Volume WRITE SetVolume)
    Q_PROPERTY(qlonglong Position READ Position)
    Q_PROPERTY(bool CanGoNext READ CanGoNext)
    Q_PROPERTY(bool CanGoPrevious READ CanGoPrevious)
    Q_PROPERTY(bool CanPlay READ Yes)
    Q_PROPERTY(bool CanPause READ Yes)
    Q_PROPERTY(bool CanSeek READ Yes)
    Q_PROPERTY(bool CanControl READ Yes)
public:
    MprisPlayer(QObject *object, MprisPlayerTarget &target);

    QString PlaybackStatus() const { return m_target.PlaybackStatus(); }
    double Rate() const { return m_target.Rate(); }
    void SetRate(double rate) { m_target.SetRate(rate); }
    double MinimumRate() const;
    double MaximumRate() const;
    QVariantMap Metadata() const { return m_target.Metadata(); }
    double Volume() const { return m_target.Volume(); }
    void SetVolume(double volume) { m_target.SetVolume(volume); }
    qlonglong Position() const { return m_target.Position(); }
    bool CanGoNext() const { return m_target.CanGoNext(); }
    bool CanGoPrevious() const { return m_target.CanGoPrevious(); }
    // Constant, so the four capabilities that read it need no change announcement.
    bool Yes() const { return true; }

public slots:
    void Next() { m_target.Next(); }
    void Previous() { m_target.Previous(); }
    void Pause() { m_target.SetPaused(true); }
    void PlayPause() { m_target.PlayPause(); }
    void Stop() { m_target.Stop(); }
    void Play() { m_target.SetPaused(false); }
    void Seek(qlonglong offsetUs) { m_target.Seek(offsetUs); }
    void SetPosition(const QDBusObjectPath &trackId, qlonglong positionUs) { m_target.SetPosition(trackId, positionUs); }
    void OpenUri(const QString &uri) { m_target.OpenUri(uri); }

signals:
    // Tells clients of a jump, since Position is left out of the announced changes; 2.5 s goes out
    // as 2500000.
    void Seeked(qlonglong positionUs);

private:
    MprisPlayerTarget &m_target;
};
