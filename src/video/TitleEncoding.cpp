/*
 * Converts text in two independent steps that callers chain: a strict UTF-8 decoder, then a code
 * page 932 encoder. Neither reports an error; what cannot be converted becomes U+FFFD in the first
 * and a blank in the second.
 */
#include "video/TitleEncoding.h"

#include "platform/CodePage.h"

QString Utf8ToUtf16(const QByteArray &utf8) {
    const auto *p = reinterpret_cast<const unsigned char *>(utf8.constData());
    // Bounds the loop, so neither a lead nor a continuation byte is read past the first zero byte.
    const qsizetype end = qstrnlen(utf8.constData(), static_cast<uint>(utf8.size()));
    QString out;
    out.reserve(end);
    for (qsizetype i = 0; i < end;) {
        const unsigned char lead = p[i];
        if (lead < 0x80) {
            out.append(QChar(lead));
            ++i;
            continue;
        }
        // Length and smallest value of the sequence this lead byte opens (RFC 3629).
        int extra = 0;
        char32_t cp = 0;
        char32_t min = 0;
        // C0 and C1 could only open overlong forms, and F5 upwards only values beyond U+10FFFF;
        // like stray continuation bytes they match no range, and extra stays 0.
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1; cp = lead & 0x1F; min = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2; cp = lead & 0x0F; min = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3; cp = lead & 0x07; min = 0x10000;
        }
        bool ok = extra > 0;
        for (int k = 1; ok && k <= extra; ++k) {
            if (i + k >= end || (p[i + k] & 0xC0) != 0x80) {
                ok = false;
            } else {
                // E3 81 82 gives 3, then C1, then 3042 (all hex): U+3042.
                cp = (cp << 6) | (p[i + k] & 0x3F);
            }
        }
        // Overlong forms, surrogates and values beyond U+10FFFF are not characters.
        if (ok && (cp < min || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)) ok = false;
        if (!ok) {
            out.append(QChar(0xFFFD));  // this byte only; the next one is looked at afresh
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            out.append(QChar::highSurrogate(cp));
            out.append(QChar::lowSurrogate(cp));
        } else {
            out.append(QChar(static_cast<char16_t>(cp)));
        }
        i += extra + 1;
    }
    return out;
}

QByteArray Utf16ToAnsi(const QString &text) {
    QByteArray out;
    out.reserve(text.size() * 2);
    qsizetype i = 0;
    if (!text.isEmpty() && (text.at(0) == QChar(0xFEFF) || text.at(0) == QChar(0xFFFE))) i = 1;
    for (; i < text.size(); ++i) {
        // A character beyond U+FFFF gets here as two separate surrogates.
        const QByteArray unit = UnitToCp932(text.at(i).unicode());
        out.append(unit.isEmpty() ? QByteArray(" ") : unit);
    }
    return out;
}
