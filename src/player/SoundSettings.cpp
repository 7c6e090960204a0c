/*
 * Moves volume and mute between a SoundLevel and the settings; a fresh SoundLevel supplies the
 * fallbacks for reading.
 */
#include "player/SoundSettings.h"

SoundLevel ReadSoundLevel(SettingsFile &settings) {
    SoundLevel level;
    level.volume = settings.GetInt(SettingsKeys::Volume, 0, 100, level.volume);
    level.mute = settings.GetInt(SettingsKeys::Mute, 0, 1, level.mute ? 1 : 0) == 1;
    return level;
}

void StoreSoundLevel(SettingsFile &settings, const SoundLevel &level) {
    // Both values stay in memory until Save runs.
    settings.SetInt(SettingsKeys::Volume, level.volume);
    settings.SetInt(SettingsKeys::Mute, level.mute ? 1 : 0);
}
