/*
 * Turns the character references in a title into the characters they name, in one left-to-right
 * pass. DecodeCharacterReferences finds each '&' with the ';' after it and hands the text between
 * to referenced(), which answers 0 for anything it cannot decode. On 0 the text stays as written,
 * so bad input loses nothing.
 */
#include "history/CharacterReferences.h"

namespace {
// Longest reference we decode: "&#x10FFFF;" and "&#1114111;" are 10 units; longer digit runs
// with leading zeros still count, so look a little further.
constexpr qsizetype kMaxReference = 32;

bool allowedInXml(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// The character named by body (what stands between '&' and ';'), or 0 when it names none.
char32_t referenced(QStringView body) {
    static const struct {
        const char16_t *name;
        char32_t c;
    } entities[] = {{u"amp", u'&'}, {u"lt", u'<'}, {u"gt", u'>'}, {u"quot", u'"'}, {u"apos", u'\''}};
    for (const auto &e : entities)
        if (body == QStringView(e.name)) return e.c;
    if (body.size() < 2 || body[0] != u'#') return 0;
    const bool hex = body[1] == u'x' || body[1] == u'X';
    const QStringView digits = body.mid(hex ? 2 : 1);
    if (digits.isEmpty()) return 0;
    char32_t value = 0;
    for (QChar d : digits) {
        int v;
        if (d >= u'0' && d <= u'9') v = d.unicode() - u'0';
        else if (hex && d >= u'a' && d <= u'f') v = d.unicode() - u'a' + 10;
        else if (hex && d >= u'A' && d <= u'F') v = d.unicode() - u'A' + 10;
        else return 0;
        value = value * (hex ? 16 : 10) + v;
        // Checked after each digit, so value is at most 0x10FFFF before the next step and value *
        // 16 + 15 fits in 32 bits, however many digits follow.
        if (value > 0x10FFFF) return 0;
    }
    // NUL is among the refused characters, so 0 never stands for a decoded one.
    return allowedInXml(value) ? value : 0;
}
}  // namespace

QString DecodeCharacterReferences(const QString &title) {
    if (!title.contains(u'&')) return title;
    QString out;
    out.reserve(title.size());
    qsizetype i = 0;
    while (i < title.size()) {
        const qsizetype amp = title.indexOf(u'&', i);
        if (amp < 0) break;
        out.append(QStringView(title).mid(i, amp - i));
        const qsizetype semi = title.indexOf(u';', amp + 1);
        const char32_t c = (semi > amp && semi - amp <= kMaxReference)
                               ? referenced(QStringView(title).mid(amp + 1, semi - amp - 1))
                               : 0;
        if (c == 0) {
            // Only the '&' is passed over, so a reference inside the failed stretch is still
            // found: in "&x&lt;" the body "x&lt" names nothing, the scan goes on at 'x' and the
            // result is "&x<".
            out.append(u'&');
            i = amp + 1;
            continue;
        }
        if (c >= 0x10000) {
            out.append(QChar::highSurrogate(c));
            out.append(QChar::lowSurrogate(c));
        } else {
            out.append(QChar(static_cast<char16_t>(c)));
        }
        i = semi + 1;
    }
    out.append(QStringView(title).mid(i));
    return out;
}
