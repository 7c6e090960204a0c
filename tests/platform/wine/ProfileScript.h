#pragma once
// The script of profile calls that both drivers run, profcall.exe through the Windows
// functions and profcall-native through ours (its form is described in profcall.c).
#include <QByteArray>
#include <QString>
#include <QStringView>

namespace ProfileScript {

// UTF-16 code units as 4 hex digits each; "-" for the empty string.
inline QByteArray hex(QStringView s) {
    if (s.isEmpty()) return "-";
    QByteArray out;
    out.reserve(s.size() * 4);
    for (QChar c : s) out += QByteArray::number(c.unicode(), 16).toUpper().rightJustified(4, '0');
    return out;
}

// The way back; false for anything that is not such a string.
inline bool unhex(QByteArrayView h, QString *out) {
    out->clear();
    if (h == "-") return true;
    if (h.isEmpty() || h.size() % 4) return false;
    for (qsizetype i = 0; i < h.size(); i += 4) {
        bool ok = false;
        const uint unit = h.sliced(i, 4).toUInt(&ok, 16);
        if (!ok) return false;
        out->append(QChar(static_cast<char16_t>(unit)));
    }
    return true;
}

}  // namespace ProfileScript
