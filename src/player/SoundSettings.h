#pragma once
// The Player's volume and mute between runs: keys VOLUME and MUTE of Zembrin.ini (SettingsFile),
// beside the last video ID. The Windows program does not know them and leaves them alone.
#include "player/MovieEngine.h"
#include "res/SettingsFile.h"

// What the settings hold; a missing key, or a value that is not a number in range, gives the
// default for that key (volume 100, sound on).
SoundLevel ReadSoundLevel(SettingsFile &settings);
// Sets both keys for the next save.
void StoreSoundLevel(SettingsFile &settings, const SoundLevel &level);
