#include "platform/CodePage.h"

#include <iconv.h>

#include <cerrno>

namespace {
class Converter {
public:
    Converter(const char *to, const char *from) : m_cd(iconv_open(to, from)) {}
    ~Converter() {
        if (ok()) iconv_close(m_cd);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;
    bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return m_cd; }
    void reset() const { iconv(m_cd, nullptr, nullptr, nullptr, nullptr); }

private:
    iconv_t m_cd;
};

const Converter &toCp932() {
    thread_local Converter c("CP932", "UTF-16LE");
    return c;
}

const Converter &fromCp932() {
    thread_local Converter c("UTF-16LE", "CP932");
    return c;
}
}  // namespace

QByteArray UnitToCp932(char16_t unit) {
    const Converter &c = toCp932();
    if (!c.ok()) return {};
    c.reset();
    char in[2] = {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    char out[8];
    char *inp = in;
    char *outp = out;
    size_t inLeft = sizeof in;
    size_t outLeft = sizeof out;
    if (iconv(c.get(), &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1)) return {};
    return QByteArray(out, static_cast<int>(outp - out));
}

QString Cp932ToUtf16(const QByteArray &bytes) {
    const Converter &c = fromCp932();
    QString result;
    if (!c.ok()) return result;
    c.reset();
    result.reserve(bytes.size());
    char *inp = const_cast<char *>(bytes.constData());
    size_t inLeft = static_cast<size_t>(bytes.size());
    char out[4096];
    while (inLeft > 0) {
        char *outp = out;
        size_t outLeft = sizeof out;
        const size_t r = iconv(c.get(), &inp, &inLeft, &outp, &outLeft);
        const int err = errno;
        result.append(reinterpret_cast<const QChar *>(out), static_cast<qsizetype>((outp - out) / 2));
        if (r != static_cast<size_t>(-1)) break;
        if (err == E2BIG) continue;
        // EILSEQ or a character cut off at the end: one replacement, then go on.
        result.append(QChar(0xFFFD));
        ++inp;
        --inLeft;
        c.reset();
    }
    return result;
}
