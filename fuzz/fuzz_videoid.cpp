// ExtractVideoId on any text the user could type or paste.
#include "FuzzCheck.h"
#include "video/VideoId.h"

namespace {
void check(const QString &input) {
    const QString id = ExtractVideoId(input);
    FUZZ_CHECK2(id.size() <= 11, FuzzShow(id));
    if (input.contains(QLatin1String("http://"))) {
        const qsizetype at = input.indexOf(QLatin1String("v="));
        FUZZ_CHECK(at >= 0 || id.isEmpty());
        if (at >= 0) FUZZ_CHECK2(id == input.mid(at + 2, 11), FuzzShow(input) + QStringLiteral(" -> ") + FuzzShow(id));
    } else {
        FUZZ_CHECK(id == (input.size() == 11 ? input : QString()));
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // As typed (UTF-8), and as raw UTF-16 units, lone surrogates included.
    check(QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    check(QString(reinterpret_cast<const QChar *>(data), static_cast<qsizetype>(size / 2)));
    return 0;
}
