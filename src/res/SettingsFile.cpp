/*
 * Keeps one copy of the settings in memory and a list of the keys set in this run. Reads and
 * changes work on the copy, which is loaded first if needed. Save reads the file again, lays the
 * listed keys over it and writes the result; the list is kept, so later saves write those keys
 * again.
 */
#include "res/SettingsFile.h"

#include <QDebug>

#include "platform/AppContext.h"
#include "res/ProgramFiles.h"
#include "res/ProgramTexts.h"

SettingsFile &SettingsFile::Program() {
    static SettingsFile settings;
    return settings;
}

void SettingsFile::Load() {
    m_path = AppFilePath(SettingsFileName());
    m_loaded = true;
    // Keys set but not yet saved are forgotten here, so a reload must not come between Set and
    // Save.
    m_changed.clear();
    m_changedKeys.clear();
    if (!m_file.Load(m_path))
        qWarning().noquote() << "Cannot read the settings" << m_path << "-" << m_file.ErrorString();
}

void SettingsFile::loadIfStale() {
    if (!m_loaded || m_path != AppFilePath(SettingsFileName())) Load();
}

QString SettingsFile::GetString(const SettingsKey &key, const QString &def, qsizetype maxChars) {
    loadIfStale();
    return m_file.GetString(key.section, key.name, def, maxChars);
}

int SettingsFile::GetInt(const SettingsKey &key, int low, int high, int def) {
    bool ok = false;
    const int v = GetString(key).toInt(&ok, 10);
    // Out of range gives def, not the nearest limit: 120 for a volume of 0 to 100 returns def.
    return ok && v >= low && v <= high ? v : def;
}

void SettingsFile::Set(const SettingsKey &key, const QString &value) {
    loadIfStale();
    m_file.SetString(key.section, key.name, value);
    // Upper case makes "Volume" and "VOLUME" one entry, so a key set twice is listed once.
    const QString id = key.section.toUpper() + QLatin1Char('\n') + key.name.toUpper();
    if (!m_changed.contains(id)) {
        m_changed.insert(id);
        m_changedKeys.append(key);
    }
}

void SettingsFile::SetInt(const SettingsKey &key, int value) { Set(key, QString::number(value)); }

bool SettingsFile::Save(Report report) {
    loadIfStale();
    // The file as it stands now, so a key written by another copy meanwhile is kept; this
    // run's keys go over it.
    const QString path = AppFilePathForSave(SettingsFileName());
    ProfileFile file;
    bool ok = file.Load(path);
    if (ok) {
        for (const SettingsKey &key : m_changedKeys)
            file.SetString(key.section, key.name, m_file.GetString(key.section, key.name));
        ok = file.Save();
    }
    if (ok) return true;
    qWarning().noquote() << "Cannot save the settings to" << path << "-" << file.ErrorString();
    if (report == Report::UserAndLog) SaveFailedMessage(SettingsFileName());
    return false;
}
