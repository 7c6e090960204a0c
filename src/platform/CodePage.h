#pragma once
// Code page 932 (Shift_JIS as Windows extends it) through glibc iconv; the process
// locale is never touched.
#include <QByteArray>
#include <QString>

// One UTF-16 code unit to its CP932 bytes (one or two); empty when it has no form there.
QByteArray UnitToCp932(char16_t unit);
// CP932 bytes to UTF-16; a byte that starts no valid character becomes U+FFFD.
QString Cp932ToUtf16(const QByteArray &bytes);
