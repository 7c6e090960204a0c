/*
 * Passes the bus calls Raise and Quit on to the program's host.
 */
#include "desktop/MprisRoot.h"

#include "desktop/DesktopHost.h"

MprisRoot::MprisRoot(QObject *object, DesktopHost &host) : QDBusAbstractAdaptor(object), m_host(host) {}

void MprisRoot::Raise() { m_host.Raise(); }

void MprisRoot::Quit() { m_host.Quit(); }
