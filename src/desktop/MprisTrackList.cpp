/*
 * Answers both queue-editing calls with a D-Bus error and leaves the queue untouched.
 */
#include "desktop/MprisTrackList.h"

#include <QDBusConnection>
#include <QDBusError>

namespace {
// setDelayedReply keeps QtDBus from sending its automatic empty reply when the slot returns, so
// the caller gets just this error.
void refuse(const QDBusMessage &call) {
    call.setDelayedReply(true);
    QDBusConnection::sessionBus().send(
        call.createErrorReply(QDBusError::NotSupported, QStringLiteral("The queue cannot be edited from the desktop.")));
}
}  // namespace

MprisTrackList::MprisTrackList(QObject *object, MprisTrackListTarget &target)
    : QDBusAbstractAdaptor(object), m_target(target) {}

void MprisTrackList::AddTrack(const QString &, const QDBusObjectPath &, bool, const QDBusMessage &call) { refuse(call); }

void MprisTrackList::RemoveTrack(const QDBusObjectPath &, const QDBusMessage &call) { refuse(call); }
