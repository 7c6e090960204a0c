#include "video/TitleLookup.h"

#include <cstdio>

#include "platform/AppContext.h"
#include "platform/CodePage.h"
#include "platform/Http.h"
#include "platform/LongCommand.h"
#include "res/Endpoints.h"

namespace {
constexpr char kUserAgent[] = "HTTP Get Youtube Application ver-1.00";
constexpr qsizetype kMaxErrorText = 511;

void reportFailure(const HttpResult &r) {
    if (GetAppContext().DebugMode != 1) return;
    const QString message = QStringLiteral("例外が発生しました。\r\nエラー: %1\r\n%2")
                                .arg(r.error)
                                .arg(r.errorText.left(kMaxErrorText));
    std::fputs(message.toUtf8().constData(), stdout);
    std::fflush(stdout);
}
}  // namespace

LookupOptions &GetLookupOptions() {
    static LookupOptions options;
    return options;
}

bool LookupAbortRequested() {
    const LookupOptions &options = GetLookupOptions();
    return options.abortRequested && options.abortRequested();
}

int FetchVideoInfo(QString videoId, QString *text) {
    if (!text) return 2;
    text->clear();
    if (LongCommand::Abandoned()) return 3;

    // Nothing is escaped: the ID goes into the path as it is.
    const QByteArray url = (FeedOrigin() + QStringLiteral("/feeds/api/videos/") + videoId).toUtf8();
    const LookupOptions &lookup = GetLookupOptions();
    HttpOptions options;
    options.userAgent = kUserAgent;
    options.connectTimeoutMs = lookup.connectTimeoutMs;
    options.timeoutMs = lookup.timeoutMs;
    options.maxBodyBytes = lookup.maxBodyBytes;
    // The program closing ends the request at once, whoever waits on it.
    options.abortRequested = [hook = lookup.abortRequested] { return LongCommand::Abandoned() || (hook && hook()); };

    QByteArray body;
    const HttpResult r = HttpGet(url, options, [&body](const char *data, std::size_t size) {
        // A zero byte inside a chunk cuts off the rest of that chunk only.
        body.append(data, static_cast<qsizetype>(qstrnlen(data, static_cast<uint>(size))));
        return true;
    });
    if (r.failed) {
        reportFailure(r);
        return 3;
    }
    if (r.status != 200) return 1;

    *text = Cp932ToUtf16(Utf16ToAnsi(Utf8ToUtf16(body)));
    return 0;
}

QString ExtractTitle(QString text) {
    const qsizetype open = text.indexOf(QLatin1String("<title"));
    if (open < 0) return {};
    const qsizetype gt = text.indexOf(QLatin1Char('>'), open);
    if (gt < 0) return {};
    // The closing tag is searched from the start of the text, not from the opening one.
    const qsizetype close = text.indexOf(QLatin1String("</title>"));
    if (close < 0) return {};
    const qsizetype start = gt + 1;
    if (close < start) return {};
    return text.mid(start, close - start);
}

QString Utf8ToUtf16(const QByteArray &utf8) {
    const auto *p = reinterpret_cast<const unsigned char *>(utf8.constData());
    const qsizetype end = qstrnlen(utf8.constData(), static_cast<uint>(utf8.size()));
    QString out;
    out.reserve(end);
    for (qsizetype i = 0; i < end;) {
        const unsigned char lead = p[i];
        if (lead < 0x80) {
            out.append(QChar(lead));
            ++i;
            continue;
        }
        // Length and smallest value of the sequence this lead byte opens (RFC 3629).
        int extra = 0;
        char32_t cp = 0;
        char32_t min = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1; cp = lead & 0x1F; min = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2; cp = lead & 0x0F; min = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3; cp = lead & 0x07; min = 0x10000;
        }
        bool ok = extra > 0;
        for (int k = 1; ok && k <= extra; ++k) {
            if (i + k >= end || (p[i + k] & 0xC0) != 0x80) {
                ok = false;
            } else {
                cp = (cp << 6) | (p[i + k] & 0x3F);
            }
        }
        // Overlong forms, surrogates and values beyond U+10FFFF are not characters.
        if (ok && (cp < min || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)) ok = false;
        if (!ok) {
            out.append(QChar(0xFFFD));  // this byte only; the next one is looked at afresh
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            out.append(QChar::highSurrogate(cp));
            out.append(QChar::lowSurrogate(cp));
        } else {
            out.append(QChar(static_cast<char16_t>(cp)));
        }
        i += extra + 1;
    }
    return out;
}

QByteArray Utf16ToAnsi(const QString &text) {
    QByteArray out;
    out.reserve(text.size() * 2);
    qsizetype i = 0;
    if (!text.isEmpty() && (text.at(0) == QChar(0xFEFF) || text.at(0) == QChar(0xFFFE))) i = 1;
    for (; i < text.size(); ++i) {
        const QByteArray unit = UnitToCp932(text.at(i).unicode());
        out.append(unit.isEmpty() ? QByteArray(" ") : unit);
    }
    return out;
}
