#pragma once
// Code page 932 (Shift_JIS as Windows extends it) through glibc iconv; the process
// locale is never touched.
#include <QByteArray>
#include <QString>
#include <QStringView>

// One UTF-16 code unit to its CP932 bytes (one or two); empty when it has no form there.
QByteArray UnitToCp932(char16_t unit);
// CP932 bytes to UTF-16 the way Windows reads them, so a damaged file reads alike on both:
// a lead byte with no valid second byte becomes U+30FB together with that byte (or alone at
// the end), 0x80 becomes U+0080, 0xA0 U+F8F0 and 0xFD-0xFF U+F8F1-U+F8F3.
QString Cp932ToUtf16(const QByteArray &bytes);
// text in CP932 when it comes back unchanged from Cp932ToUtf16 (no best-fit stand-ins such
// as U+301C -> U+FF5E, nothing dropped); false otherwise, and *out is then undefined.
bool Utf16ToCp932Exact(QStringView text, QByteArray *out);
