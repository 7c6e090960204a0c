/*
 * Keeps version data in memory and answers path queries by splitting the path at its backslashes
 * and comparing the parts. Entry keys and names are lower-cased both when stored and when looked
 * up, which is what makes the match ignore case. A failed query leaves the output untouched, and a
 * null output just tests whether the entry exists.
 */
#include "platform/VersionInfo.h"

#include <QStringList>

namespace {
QStringList pathParts(const QString &subBlock) {
    // Skipping empty parts drops the leading backslash, so "\VarFileInfo\Translation" gives two
    // parts, not three.
    return subBlock.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}
}  // namespace

void VersionInfo::AddTranslation(quint16 language, quint16 codePage) {
    m_translations.append({language, codePage});
}

void VersionInfo::SetString(const QString &entryKey, const QString &name, const QString &value) {
    m_strings[entryKey.toLower()][name.toLower()] = value;
}

bool VersionInfo::QueryTranslations(const QString &subBlock, QList<VersionTranslation> *out) const {
    const QStringList parts = pathParts(subBlock);
    if (parts.size() != 2 || parts[0].compare(QLatin1String("VarFileInfo"), Qt::CaseInsensitive) != 0 ||
        parts[1].compare(QLatin1String("Translation"), Qt::CaseInsensitive) != 0)
        return false;
    if (m_translations.isEmpty()) return false;
    if (out) *out = m_translations;
    return true;
}

bool VersionInfo::QueryString(const QString &subBlock, QString *out) const {
    const QStringList parts = pathParts(subBlock);
    if (parts.size() != 3 || parts[0].compare(QLatin1String("StringFileInfo"), Qt::CaseInsensitive) != 0)
        return false;
    const auto table = m_strings.constFind(parts[1].toLower());
    if (table == m_strings.cend()) return false;
    const auto value = table->constFind(parts[2].toLower());
    if (value == table->cend()) return false;
    if (out) *out = *value;
    return true;
}

QString VersionInfo::EntryKey(const VersionTranslation &t) {
    // Language 0x0411 with code page 1200 (0x04b0) gives "041104b0".
    return QString::asprintf("%04x%04x", t.language, t.codePage);
}
