#pragma once
// The Player's volume and mute between runs: keys VOLUME and MUTE of section SYSTEM in
// Zembrin.ini, beside the last video ID. The Windows program does not know them and
// leaves them alone.
#include <QString>

#include "player/MovieEngine.h"

// What the file holds; a missing file or key, or a value that is not a number in range,
// gives the default for that key (volume 100, sound on).
SoundLevel ReadSoundLevel(const QString &iniPath);
// Writes both keys, keeping everything else in the file. False, with *error, when the file
// could not be read or written; the file then stays as it was.
bool WriteSoundLevel(const QString &iniPath, const SoundLevel &level, QString *error = nullptr);
