#include "video/TitleLookup.h"

#include <cstdio>

#include "platform/AppContext.h"
#include "platform/CodePage.h"
#include "platform/Http.h"
#include "res/SignInRequests.h"
#include "res/Endpoints.h"
#include "video/TitleEncoding.h"
#include "wire/Wire.h"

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

int FetchVideoInfo(QString videoId, QString *text, const StopFlag &stop, bool quiet, QByteArray *problem) {
    if (problem) problem->clear();
    if (!text) return 2;
    text->clear();
    // Stopped() also holds once the program is closing (LongCommand::Abandon).
    const auto abandon = [&stop] { return stop.Stopped(); };
    if (abandon()) return 3;

    // Nothing is escaped: the ID goes into the path as it is.
    const QByteArray url = WithSignIn(FeedOrigin() + QString::fromLatin1(wire::kFeedRoute) + videoId).toUtf8();
    const LookupOptions &lookup = GetLookupOptions();
    HttpOptions options;
    options.userAgent = kUserAgent;
    options.connectTimeoutMs = lookup.connectTimeoutMs;
    options.timeoutMs = lookup.timeoutMs;
    options.maxBodyBytes = lookup.maxBodyBytes;
    // The program closing ends the request at once, whoever waits on it.
    options.abortRequested = abandon;
    options.captureHeaders = {wire::kProblemHeader};

    QByteArray body;
    const HttpResult r = HttpGet(url, options, [&body](const char *data, std::size_t size) {
        // A zero byte inside a chunk cuts off the rest of that chunk only.
        body.append(data, static_cast<qsizetype>(qstrnlen(data, static_cast<uint>(size))));
        return true;
    });
    if (r.failed) {
        if (!quiet) reportFailure(r);
        return 3;
    }
    if (r.status != 200) {
        if (problem) *problem = r.headerValues.value(0).left(512);  // a geo block names its countries
        return 1;
    }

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
