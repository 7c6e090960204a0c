// The title's way into CP932 and back (Utf8ToUtf16 -> Utf16ToAnsi -> Cp932ToUtf16), and
// Utf16ToAnsi on any UTF-16 units: one or two bytes per unit, and back the same number of
// units, each the unit itself, a blank where CP932 has no form for it, or the unit CP932
// folds it into (two units that share their bytes).
#include "FuzzCheck.h"
#include "platform/CodePage.h"
#include "video/TitleEncoding.h"

namespace {
void roundTrip(const QString &text) {
    const qsizetype skip =
        !text.isEmpty() && (text.at(0) == QChar(0xFEFF) || text.at(0) == QChar(0xFFFE)) ? 1 : 0;
    const qsizetype units = text.size() - skip;
    const QByteArray ansi = Utf16ToAnsi(text);
    FUZZ_CHECK2(ansi.size() >= units && ansi.size() <= 2 * units, FuzzShow(text));
    const QString back = Cp932ToUtf16(ansi);
    FUZZ_CHECK2(back.size() == units, FuzzShow(text) + QStringLiteral(" -> ") + FuzzShow(back));
    for (qsizetype i = 0; i < units; ++i) {
        const QChar was = text.at(skip + i);
        const QChar now = back.at(i);
        if (now == was) continue;
        const QByteArray bytes = UnitToCp932(was.unicode());
        if (bytes.isEmpty()) {
            FUZZ_CHECK2(now == u' ', FuzzShow(QString(was)) + QStringLiteral(" -> ") + FuzzShow(QString(now)));
        } else {
            FUZZ_CHECK2(UnitToCp932(now.unicode()) == bytes,
                        FuzzShow(QString(was)) + QStringLiteral(" -> ") + FuzzShow(QString(now)));
        }
    }
    // Once through, the text is stable.
    FUZZ_CHECK2(Cp932ToUtf16(Utf16ToAnsi(back)) == back, FuzzShow(back));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes = FuzzBytes(data, size);
    roundTrip(Utf8ToUtf16(bytes));
    roundTrip(QString(reinterpret_cast<const QChar *>(bytes.constData()), bytes.size() / 2));
    // Any bytes as CP932: no more units than bytes, and no crash.
    FUZZ_CHECK(Cp932ToUtf16(bytes).size() <= bytes.size());
    return 0;
}
