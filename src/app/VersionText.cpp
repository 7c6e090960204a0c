/*
 * Builds the version text from an in-memory version block and reshapes it for display.
 * ReadProgramVersion fills the block, and GetVersionText queries it through the reader it is
 * given. The kept text lives in file-level variables, shared by all callers whatever reader they
 * pass.
 */
#include "app/VersionText.h"

#include "platform/VersionInfo.h"
#include "res/ProgramIds.h"

namespace {
QString g_versionText;
bool g_versionComputed = false;
constexpr int kVersionTextMax = 255;
}  // namespace

const VersionInfo *ReadProgramVersion() {
    // Built on the first call and kept until the program exits, so callers may hold the pointer
    // but must not delete it.
    static const VersionInfo block = [] {
        VersionInfo v;
        const QString number = QStringLiteral("%1.%2.%3.%4")
                                   .arg(ZEMBRIN_VERSION_MAJOR)
                                   .arg(ZEMBRIN_VERSION_MINOR)
                                   .arg(ZEMBRIN_VERSION_PATCH)
                                   .arg(ZEMBRIN_VERSION_TWEAK);
        const VersionTranslation japanese{0x0411, 1200};
        v.AddTranslation(japanese.language, japanese.codePage);
        // Derived from the same pair that was just listed as a translation; GetVersionText
        // rebuilds its key from that list, so the two must agree.
        const QString key = VersionInfo::EntryKey(japanese);
        v.SetString(key, QStringLiteral("CompanyName"), QStringLiteral("Kestwick"));
        v.SetString(key, QStringLiteral("FileDescription"), ProgramName());
        v.SetString(key, QStringLiteral("FileVersion"), number);
        v.SetString(key, QStringLiteral("ProductName"), ProgramName());
        v.SetString(key, QStringLiteral("ProductVersion"), number);
        return v;
    }();
    return &block;
}

QString GetVersionText(const VersionReader &read) {
    // Once a text has been kept, the reader is no longer called.
    if (g_versionComputed) return g_versionText;
    g_versionText.clear();

    const VersionInfo *block = read ? read() : nullptr;
    if (!block) return g_versionText;
    QList<VersionTranslation> translations;
    if (!block->QueryTranslations(QStringLiteral("\\VarFileInfo\\Translation"), &translations))
        return g_versionText;
    const QString path = QStringLiteral("\\StringFileInfo\\%1\\%2")
                             .arg(VersionInfo::EntryKey(translations.first()), QStringLiteral("ProductVersion"));
    QString product;
    if (!block->QueryString(path, &product)) return g_versionText;

    // The limit covers the 5 characters of "Ver.:" as well, which leaves 250 for the product
    // version.
    g_versionText = (QStringLiteral("Ver.:") + product).left(kVersionTextMax);
    g_versionComputed = true;
    return g_versionText;
}

QString VersionLine(const QString &versionText) {
    QString s = versionText;
    s.replace(QStringLiteral(".:"), QStringLiteral("??"));
    s.replace(QLatin1Char('.'), QLatin1Char('-'));
    s.replace(QStringLiteral("??"), QStringLiteral(".:"));
    return ProgramName() + QLatin1Char(' ') + s;
}
