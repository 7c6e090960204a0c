#pragma once
// A version block kept as data: a translation table of (language, code page) pairs and
// string tables keyed by "llllcccc" (hex), queried by the classic sub-block paths
// "\VarFileInfo\Translation" and "\StringFileInfo\<key>\<name>" (names match without case).
#include <QList>
#include <QMap>
#include <QString>

struct VersionTranslation {
    quint16 language;
    quint16 codePage;
};

class VersionInfo {
public:
    void AddTranslation(quint16 language, quint16 codePage);
    void SetString(const QString &entryKey, const QString &name, const QString &value);

    // Fails for any other path, or when the table is empty.
    bool QueryTranslations(const QString &subBlock, QList<VersionTranslation> *out) const;
    // Fails for a malformed path, an unknown entry key or name.
    bool QueryString(const QString &subBlock, QString *out) const;

    // "%04x%04x" of a translation: the key of its string table.
    static QString EntryKey(const VersionTranslation &t);

private:
    QList<VersionTranslation> m_translations;
    QMap<QString, QMap<QString, QString>> m_strings;  // lower-case keys and names
};
