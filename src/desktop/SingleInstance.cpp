/*
 * Uses ownership of a bus name as the lock between starts, and one exported slot to pass the
 * target across. HandOver() is the later start's side, Claim() and Activate() the first one's.
 */
#include "desktop/SingleInstance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>

#include "res/ProgramIds.h"

SingleInstance::SingleInstance(QObject *parent) : QObject(parent) {}

bool SingleInstance::HandOver(const QString &target) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return false;
    if (!bus.interface()->isServiceRegistered(BusName()).value()) return false;
    QDBusInterface other(BusName(), BusPath(), BusName(), bus);
    // Milliseconds; a timeout gives an error message, and so false.
    other.setTimeout(20000);
    const QDBusMessage reply = other.call(QStringLiteral("Activate"), target);
    // A holder that does not answer is no reason to refuse to start.
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool SingleInstance::Claim() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    // Before the name, so whoever finds the name can call Activate; only slots marked Q_SCRIPTABLE
    // are exported.
    if (!bus.registerObject(BusPath(), this, QDBusConnection::ExportScriptableSlots)) return false;
    if (bus.registerService(BusName())) return true;
    bus.unregisterObject(BusPath());
    return false;
}

void SingleInstance::Activate(const QString &target) { emit activated(target); }
