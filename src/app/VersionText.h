#pragma once
// The version line of the About box, from the version block compiled into the program.
#include <QString>
#include <functional>

class VersionInfo;

// The program's own version block: translation 0x0411 / 1200 and its ProductVersion.
const VersionInfo *ReadProgramVersion();

using VersionReader = std::function<const VersionInfo *()>;

// "Ver.:<ProductVersion>" (at most 255 code units). Computed once and then kept; when the
// block, its translation table or its ProductVersion is missing the text is empty and the
// next call tries again.
QString GetVersionText(const VersionReader &read = ReadProgramVersion);

// "Zembrin %s" of the version text with the dots of the number turned into '-':
// ".:" -> "??", then "." -> "-", then "??" -> ".:".
QString VersionLine(const QString &versionText);
