#include "desktop/MprisPlayer.h"

MprisPlayer::MprisPlayer(QObject *object, MprisPlayerTarget &target) : QDBusAbstractAdaptor(object), m_target(target) {}
