/*
 * Passes the adaptor's Raise and Quit calls on to the owning Mpris object.
 */
#include "app/MprisRoot.h"

#include "app/Mpris.h"

MprisRoot::MprisRoot(Mpris *owner) : QDBusAbstractAdaptor(owner), m_owner(owner) {}

void MprisRoot::Raise() { m_owner->Raise(); }

void MprisRoot::Quit() { m_owner->Quit(); }
