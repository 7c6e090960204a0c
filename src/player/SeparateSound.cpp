#include "player/SeparateSound.h"

#include <QUrl>

#include "platform/Http.h"

namespace {
bool webScheme(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}
}  // namespace

QString SeparateSoundUrl(const QString &movieUrl, const QByteArray &reported) {
    // A path on the movie's server, nothing that names a server of its own ("//host/...").
    if (!reported.startsWith('/') || reported.startsWith("//")) return {};
    for (const char c : reported)
        if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F) return {};
    const QUrl movie(movieUrl);
    if (!movie.isValid() || !webScheme(movie)) return {};
    // A path-absolute reference keeps the movie's scheme, host and port.
    return QString::fromLatin1(movie.resolved(QUrl::fromEncoded(reported, QUrl::StrictMode)).toEncoded());
}

QString AskSeparateSound(const QString &movieUrl, const std::function<bool()> &abandon) {
    if (!webScheme(QUrl(movieUrl))) return {};
    HttpOptions options;
    options.headOnly = true;
    options.captureHeader = "zembrin-audio";
    options.maxRedirects = 0;
    options.abortRequested = abandon;  // the answer must come from the movie's own server
    const HttpResult r = HttpGet(movieUrl.toUtf8(), options, nullptr);
    if (r.failed || r.status != 200) return {};
    return SeparateSoundUrl(movieUrl, r.headerValue);
}
