/*
 * Converts text between UTF-16 and code page 932 through two iconv descriptors per thread, one for
 * each direction, opened at first use. The public functions reset the shared descriptor before
 * converting, so nothing carries over from an earlier call. Where iconv refuses input, the
 * whole-text functions step in with a pair of small tables that mirror each other. The exact
 * encoder finally decodes its own output with Cp932ToUtf16 and compares, so both directions have
 * to change together.
 */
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
    // An iconv descriptor holds conversion state and must not be used by two threads at once,
    // hence one per thread.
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
    // Low byte first whatever the host's order, as UTF-16LE demands: U+3042 is passed as 42 30.
    char in[2] = {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    char out[8];
    char *inp = in;
    char *outp = out;
    size_t inLeft = sizeof in;
    size_t outLeft = sizeof out;
    if (iconv(c.get(), &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1)) return {};
    return QByteArray(out, static_cast<int>(outp - out));
}

namespace {
// The gap from 0xA0 to 0xDF is left out because 0xA1-0xDF are complete one-byte katakana.
bool isLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// What Windows makes of a byte that starts no character of code page 932.
char16_t singleByteOutsideTable(unsigned char b) {
    switch (b) {
    case 0x80: return 0x0080;
    case 0xA0: return 0xF8F0;
    case 0xFD: return 0xF8F1;
    case 0xFE: return 0xF8F2;
    case 0xFF: return 0xF8F3;
    default: return 0xFFFD;
    }
}

// ... and the way back, for the same bytes.
int byteOutsideTable(char16_t unit) {
    switch (unit) {
    case 0x0080: return 0x80;
    case 0xF8F0: return 0xA0;
    case 0xF8F1: return 0xFD;
    case 0xF8F2: return 0xFE;
    case 0xF8F3: return 0xFF;
    default: return -1;
    }
}
}  // namespace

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
        // Saved at once, since the append below may allocate and change errno.
        const int err = errno;
        result.append(reinterpret_cast<const QChar *>(out), static_cast<qsizetype>((outp - out) / 2));
        if (r != static_cast<size_t>(-1)) break;
        // Only the buffer was full: iconv has already advanced inp and inLeft, so the next round
        // carries on from there.
        if (err == E2BIG) continue;
        // EILSEQ, or a lead byte cut off at the end.
        const auto b = static_cast<unsigned char>(*inp);
        if (isLeadByte(b)) {
            result.append(QChar(0x30FB));
            // For 41 81, iconv delivers "A" and stops at 81 with one byte left, so only that byte
            // is skipped and the result is "A" U+30FB.
            const size_t used = inLeft >= 2 ? 2 : 1;
            inp += used;
            inLeft -= used;
        } else {
            result.append(QChar(singleByteOutsideTable(b)));
            ++inp;
            --inLeft;
        }
        c.reset();
    }
    return result;
}

bool Utf16ToCp932Exact(QStringView text, QByteArray *out) {
    const Converter &c = toCp932();
    out->clear();
    if (!c.ok()) return false;
    c.reset();
    out->reserve(text.size() * 2);
    char *inp = reinterpret_cast<char *>(const_cast<QChar *>(text.data()));
    size_t inLeft = static_cast<size_t>(text.size()) * 2;
    char buffer[4096];
    while (inLeft > 0) {
        char *outp = buffer;
        size_t outLeft = sizeof buffer;
        const size_t r = iconv(c.get(), &inp, &inLeft, &outp, &outLeft);
        const int err = errno;
        out->append(buffer, outp - buffer);
        if (r != static_cast<size_t>(-1)) break;
        if (err == E2BIG) continue;
        // An unpaired high surrogate at the end gives EINVAL, not EILSEQ, and fails here.
        if (err != EILSEQ || inLeft < 2) return false;
        const auto unit = static_cast<char16_t>(static_cast<unsigned char>(inp[0]) |
                                                static_cast<unsigned char>(inp[1]) << 8);
        // Units F8F0-F8F3 and 0080 get their single byte back, so bytes that Cp932ToUtf16 mapped
        // through its table survive the round trip.
        const int b = byteOutsideTable(unit);
        if (b < 0) return false;
        out->append(static_cast<char>(b));
        inp += 2;
        inLeft -= 2;
        c.reset();
    }
    // Best-fit stand-ins read back as other characters.
    return Cp932ToUtf16(*out) == text;
}
