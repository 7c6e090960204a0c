#include "player/SoundSettings.h"

#include "platform/Profile.h"

namespace {
const QString kSection = QStringLiteral("SYSTEM");
const QString kVolume = QStringLiteral("VOLUME");
const QString kMute = QStringLiteral("MUTE");

// A whole decimal number within [low, high], or def.
int strictInt(const QString &text, int low, int high, int def) {
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    return ok && v >= low && v <= high ? v : def;
}
}  // namespace

SoundLevel ReadSoundLevel(const QString &iniPath) {
    ProfileFile file(iniPath);
    SoundLevel level;
    level.volume = strictInt(file.GetString(kSection, kVolume), 0, 100, level.volume);
    level.mute = strictInt(file.GetString(kSection, kMute), 0, 1, level.mute ? 1 : 0) == 1;
    return level;
}

bool WriteSoundLevel(const QString &iniPath, const SoundLevel &level, QString *error) {
    ProfileFile file;
    if (!file.Load(iniPath)) {
        if (error) *error = file.ErrorString();
        return false;
    }
    file.SetInt(kSection, kVolume, level.volume);
    file.SetInt(kSection, kMute, level.mute ? 1 : 0);
    if (!file.Save()) {
        if (error) *error = file.ErrorString();
        return false;
    }
    return true;
}
