// ExtractTitle on any feed text a server may send.
#include "FuzzCheck.h"
#include "video/TitleLookup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString title = ExtractTitle(text);
    FUZZ_CHECK(title.size() < text.size() || title.isEmpty());
    if (!title.isEmpty()) {
        // Always a piece of the text between an opening tag's '>' and the first closing tag.
        const qsizetype close = text.indexOf(QLatin1String("</title>"));
        FUZZ_CHECK(close >= title.size());
        FUZZ_CHECK2(QStringView(text).first(close).endsWith(title), FuzzShow(title));
        FUZZ_CHECK(text.at(close - title.size() - 1) == u'>');
        FUZZ_CHECK(text.indexOf(QLatin1String("<title")) < close - title.size());
        FUZZ_CHECK(!title.contains(QLatin1String("</title>")));
    }
    return 0;
}
