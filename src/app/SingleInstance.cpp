/*
 * Uses a well-known name on the session bus to let a later start find a running program. HandOver
 * passes the target to the holder of the name, and Claim tries to become that holder. Once
 * claimed, incoming Activate calls come out as the activated signal.
 */
#include "app/SingleInstance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>

namespace {
const QString kPath = QStringLiteral("/com/kestwick/Zembrin");
const QString kInterface = QStringLiteral("com.kestwick.Zembrin");
}  // namespace

const QString SingleInstance::ServiceName = QStringLiteral("com.kestwick.Zembrin");

SingleInstance::SingleInstance(QObject *parent) : QObject(parent) {}

bool SingleInstance::HandOver(const QString &target) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus there is nobody to hand over to, so the caller carries on by itself.
    if (!bus.isConnected() || !bus.interface()) return false;
    if (!bus.interface()->isServiceRegistered(ServiceName).value()) return false;
    QDBusInterface other(ServiceName, kPath, kInterface, bus);
    // In milliseconds: the call blocks for at most 20 seconds.
    other.setTimeout(20000);
    const QDBusMessage reply = other.call(QStringLiteral("Activate"), target);
    // A holder that does not answer is no reason to refuse to start.
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool SingleInstance::Claim() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    // The object is registered before the name, so a caller that sees the name finds the object in
    // place. If the name is taken, the object is withdrawn again.
    if (!bus.registerObject(kPath, this, QDBusConnection::ExportScriptableSlots)) return false;
    if (bus.registerService(ServiceName)) return true;
    bus.unregisterObject(kPath);
    return false;
}

void SingleInstance::Activate(const QString &target) { emit activated(target); }
