/*
 * Binds the adaptor to its object and target, and answers the speed limits from the Player's
 * constants.
 */
#include "desktop/MprisPlayer.h"

#include "player/MovieEngine.h"

MprisPlayer::MprisPlayer(QObject *object, MprisPlayerTarget &target) : QDBusAbstractAdaptor(object), m_target(target) {}

// The speeds the Player offers (0.25 to 2).
double MprisPlayer::MinimumRate() const { return kMinSpeed; }
double MprisPlayer::MaximumRate() const { return kMaxSpeed; }
