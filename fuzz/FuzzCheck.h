#pragma once
// What the fuzz targets share: a check that stops the run with a readable reason, so the
// failing input is saved by libFuzzer together with what was wrong with it.
#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void FuzzFail(const char *file, int line, const char *what, const QString &detail) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
    if (!detail.isEmpty()) std::fprintf(stderr, "  %s\n", detail.toUtf8().constData());
    std::abort();
}

#define FUZZ_CHECK(cond) \
    do { if (!(cond)) FuzzFail(__FILE__, __LINE__, #cond, QString()); } while (0)
#define FUZZ_CHECK2(cond, detail) \
    do { if (!(cond)) FuzzFail(__FILE__, __LINE__, #cond, (detail)); } while (0)

// Escapes a string for a failure message: controls and non-ASCII as \uXXXX.
inline QString FuzzShow(const QString &s) {
    QString out;
    for (QChar c : s) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7F)
            out += c;
        else
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    return QLatin1Char('"') + out + QLatin1Char('"');
}

inline QByteArray FuzzBytes(const uint8_t *data, size_t size) {
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}
