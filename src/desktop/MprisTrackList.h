#pragma once
// org.mpris.MediaPlayer2.TrackList: the queue's entries as tracks, their metadata, GoTo.
// The adaptor only forwards to Mpris (MprisTrackListTarget); the desktop cannot edit the queue.
#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QList>
#include <QVariantMap>

class MprisTrackListTarget {
public:
    virtual QList<QDBusObjectPath> Tracks() const = 0;
    // The metadata of each known track of tracks, in their order; unknown ones are left out.
    virtual QList<QVariantMap> TracksMetadata(const QList<QDBusObjectPath> &tracks) const = 0;
    // Plays that track; one not in the queue, or one that cannot play, does nothing.
    virtual void GoTo(const QDBusObjectPath &track) = 0;

protected:
    ~MprisTrackListTarget() = default;
};

class MprisTrackList : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.TrackList")
    Q_PROPERTY(QList<QDBusObjectPath> Tracks READ Tracks)
    Q_PROPERTY(bool CanEditTracks READ CanEditTracks)
public:
    MprisTrackList(QObject *object, MprisTrackListTarget &target);

    QList<QDBusObjectPath> Tracks() const { return m_target.Tracks(); }
    bool CanEditTracks() const { return false; }

public slots:
    QList<QVariantMap> GetTracksMetadata(const QList<QDBusObjectPath> &trackIds) const {
        return m_target.TracksMetadata(trackIds);
    }
    void GoTo(const QDBusObjectPath &trackId) { m_target.GoTo(trackId); }
    // The queue is the program's own to edit: both answer NotSupported.
    void AddTrack(const QString &uri, const QDBusObjectPath &afterTrack, bool setAsCurrent, const QDBusMessage &call);
    void RemoveTrack(const QDBusObjectPath &trackId, const QDBusMessage &call);

signals:
    void TrackListReplaced(const QList<QDBusObjectPath> &tracks, const QDBusObjectPath &currentTrack);
    // The interface has these for a client to listen to; every change goes out as TrackListReplaced.
    void TrackAdded(const QVariantMap &metadata, const QDBusObjectPath &afterTrack);
    void TrackRemoved(const QDBusObjectPath &trackId);
    void TrackMetadataChanged(const QDBusObjectPath &trackId, const QVariantMap &metadata);

private:
    MprisTrackListTarget &m_target;
};
