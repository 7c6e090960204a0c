// Utf8ToUtf16 on any body a server may send: never reads past the data, never yields a lone
// surrogate, and agrees with Qt's own decoder wherever the bytes are well-formed UTF-8.
#include <QStringDecoder>

#include <cstring>

#include "FuzzCheck.h"
#include "video/TitleEncoding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes = FuzzBytes(data, size);
    // Exactly the size of the data, so ASan sees any read past its end.
    const QByteArray exact = QByteArray::fromRawData(bytes.constData(), bytes.size());
    const QString text = Utf8ToUtf16(exact);

    const auto *nul = static_cast<const char *>(std::memchr(bytes.constData(), 0, bytes.size()));
    const qsizetype length = nul ? nul - bytes.constData() : bytes.size();
    FUZZ_CHECK(text.size() <= length);
    FUZZ_CHECK(length == 0 || !text.isEmpty());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        FUZZ_CHECK(c.unicode() != 0);
        if (c.isHighSurrogate()) {
            FUZZ_CHECK2(i + 1 < text.size() && text.at(i + 1).isLowSurrogate(), FuzzShow(text));
            ++i;
        } else {
            FUZZ_CHECK2(!c.isLowSurrogate(), FuzzShow(text));
        }
    }

    QStringDecoder qt(QStringConverter::Utf8,
                      QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
    const QString expected = qt(bytes.left(length));
    if (!qt.hasError())
        FUZZ_CHECK2(text == expected, FuzzShow(text) + QStringLiteral(" != ") + FuzzShow(expected));
    // Well-formed text is kept exactly, so only bad input can hold a replacement.
    if (!text.contains(QChar(0xFFFD))) FUZZ_CHECK2(!qt.hasError(), FuzzShow(text));
    return 0;
}
