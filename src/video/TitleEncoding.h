#pragma once
// The way a feed's bytes become the title the program keeps: UTF-8 into UTF-16, into code page
// 932 and back (Cp932ToUtf16), so a title holds only what the Windows program could hold.
// Decoding character references for display is another job (history/CharacterReferences.h).
#include <QByteArray>
#include <QString>

// UTF-8 up to the first zero byte into UTF-16. Each byte that starts no well-formed
// character becomes U+FFFD.
QString Utf8ToUtf16(const QByteArray &utf8);
// UTF-16 into code page 932, one unit at a time: a leading byte-order mark is dropped, a unit
// without a CP932 form becomes one blank.
QByteArray Utf16ToAnsi(const QString &text);
