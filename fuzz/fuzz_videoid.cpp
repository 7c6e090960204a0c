// ExtractVideoId on any text the user could type or paste.
#include "FuzzCheck.h"
#include "video/VideoId.h"

namespace {
void check(const QString &input) {
    const QString id = ExtractVideoId(input);
    FUZZ_CHECK2(id.size() <= 11, FuzzShow(id));
    const bool http = input.contains(QLatin1String("http://"));
    const bool https = input.contains(QLatin1String("https://"));
    const qsizetype at = input.indexOf(QLatin1String("v="));
    const QString afterV = at >= 0 ? input.mid(at + 2, 11) : QString();
    if (!http && input.size() == 11) {
        // A bare ID is taken whole, whatever it holds.
        FUZZ_CHECK2(id == input, FuzzShow(input) + QStringLiteral(" -> ") + FuzzShow(id));
    } else if ((http || https) && !afterV.isEmpty()) {
        // A link with something after its first "v=": those units, never a short form.
        FUZZ_CHECK2(id == afterV, FuzzShow(input) + QStringLiteral(" -> ") + FuzzShow(id));
    } else if (!http && !https) {
        // No scheme marker, not 11 units: refused.
        FUZZ_CHECK2(id.isEmpty(), FuzzShow(input) + QStringLiteral(" -> ") + FuzzShow(id));
    } else {
        // Else only a short form is taken: a whole 11 units of the input, after a slash.
        FUZZ_CHECK2(id.isEmpty() || (id.size() == 11 && input.contains(u'/' + id)),
                    FuzzShow(input) + QStringLiteral(" -> ") + FuzzShow(id));
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // As typed (UTF-8), and as raw UTF-16 units, lone surrogates included.
    check(QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    check(QString(reinterpret_cast<const QChar *>(data), static_cast<qsizetype>(size / 2)));
    return 0;
}
