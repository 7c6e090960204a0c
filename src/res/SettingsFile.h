#pragma once
// Zembrin.ini's one owner. The file is read once from the program folder; every window reads
// and changes its keys here, and every write goes through Save, so a failure is reported one
// way whoever saves, and no window's save drops another's keys.
//
// Adding a key: one SettingsKey below, read it with GetString/GetInt where it is used, Set it
// and Save. Keys the Windows program does not know sit beside VIDEOID; it leaves them alone.
#include <QSet>
#include <QString>

#include "platform/Profile.h"

struct SettingsKey {
    QString section;
    QString name;
};

namespace SettingsKeys {
inline const SettingsKey VideoId{QStringLiteral("SYSTEM"), QStringLiteral("VIDEOID")};  // the last Load
inline const SettingsKey Volume{QStringLiteral("SYSTEM"), QStringLiteral("VOLUME")};    // 0..100
inline const SettingsKey Mute{QStringLiteral("SYSTEM"), QStringLiteral("MUTE")};        // 0 or 1
// Where the Player (frame position, client size) and the history window (frame position) were left.
inline const SettingsKey PlayerX{QStringLiteral("SYSTEM"), QStringLiteral("PLAYERX")};
inline const SettingsKey PlayerY{QStringLiteral("SYSTEM"), QStringLiteral("PLAYERY")};
inline const SettingsKey PlayerW{QStringLiteral("SYSTEM"), QStringLiteral("PLAYERW")};
inline const SettingsKey PlayerH{QStringLiteral("SYSTEM"), QStringLiteral("PLAYERH")};
inline const SettingsKey HistoryX{QStringLiteral("SYSTEM"), QStringLiteral("HISTORYX")};
inline const SettingsKey HistoryY{QStringLiteral("SYSTEM"), QStringLiteral("HISTORYY")};
// 1 (the default): the title lookup runs for the ID in the box before Load; 0: only at Load.
inline const SettingsKey LookupAhead{QStringLiteral("SYSTEM"), QStringLiteral("PRELOOKUP")};
// The captions last chosen: "on:ja:made", "off:en:auto", "off"; none yet: off unless people made Japanese ones.
inline const SettingsKey Caption{QStringLiteral("SYSTEM"), QStringLiteral("CAPTION")};
// The Player's picture quality for every Load: 1080, 720, 480 or 360 lines at most; 0 (the default): 自動.
inline const SettingsKey Quality{QStringLiteral("SYSTEM"), QStringLiteral("QUALITY")};
// The browser whose signed-in session the resolver uses ("firefox", "chrome", ...); empty: none.
inline const SettingsKey SignIn{QStringLiteral("SYSTEM"), QStringLiteral("SIGNIN")};
}  // namespace SettingsKeys

class SettingsFile {
public:
    // The program's settings, in the program folder of GetAppContext(). Read on first use, and
    // again only when the program folder has changed since (a test's new folder).
    static SettingsFile &Program();

    // Reads the file now. A file that cannot be read leaves every key at its default (the
    // reason on standard error), and the save after it refuses to overwrite what it could not read.
    void Load();

    // maxChars >= 0 cuts the value (the default too), as the profile functions' buffer does.
    QString GetString(const SettingsKey &key, const QString &def = QString(), qsizetype maxChars = -1);
    // A whole decimal number within [low, high], or def.
    int GetInt(const SettingsKey &key, int low, int high, int def);

    // Changes the key for this run; Save writes it.
    void Set(const SettingsKey &key, const QString &value);
    void SetInt(const SettingsKey &key, int value);

    enum class Report { UserAndLog, LogOnly };
    // Writes every key set in this run into the file as it now stands, keeping the rest of it.
    // False on failure, with the reason on standard error and, with Report::UserAndLog, the
    // box "Zembrin.iniを保存できません。" the first time in a run (none while closing).
    bool Save(Report report = Report::UserAndLog);

    QString Path() const { return m_path; }

private:
    void loadIfStale();

    ProfileFile m_file;      // as read, with this run's changes
    QString m_path;          // where it was read from
    bool m_loaded = false;
    QSet<QString> m_changed; // "section\nname" of the keys set in this run
    QList<SettingsKey> m_changedKeys;
};
