/*
 * Asks a movie's server about the movie with one HEAD request and turns the reply's headers into a
 * MovieAnswer. MovieQuestion::Ask runs AskAboutMovie in the background and hands back the future
 * with the flag that stops it. Header values are untrusted text: they pass through the wire
 * decoders or the checks here, and sound and caption addresses are built from the movie's own URL.
 * A failed request gives an empty answer rather than an error.
 */
#include "player/MovieAnswer.h"

#include <QDateTime>
#include <QUrl>
#include <QUrlQuery>

#include "platform/Http.h"
#include "wire/Wire.h"

bool IsWebUrl(const QString &url) {
    const QString scheme = QUrl(url).scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

QString SeparateSoundUrl(const QString &movieUrl, const QByteArray &reported) {
    // A path on the movie's server, nothing that names a server of its own ("//host/...").
    if (!reported.startsWith('/') || reported.startsWith("//")) return {};
    // Space, control characters, DEL and bytes above ASCII reject the whole value; nothing is
    // stripped or repaired.
    for (const char c : reported)
        if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F) return {};
    const QUrl movie(movieUrl);
    if (!movie.isValid() || !IsWebUrl(movieUrl)) return {};
    // A path-absolute reference keeps the movie's scheme, host and port.
    return QString::fromLatin1(movie.resolved(QUrl::fromEncoded(reported, QUrl::StrictMode)).toEncoded());
}

QList<CaptionTrack> CaptionTracks(const QString &movieUrl, const QByteArray &reported) {
    QList<CaptionTrack> tracks;
    const QUrl movie(movieUrl);
    if (!movie.isValid() || !IsWebUrl(movieUrl)) return tracks;
    const auto entries = wire::DecodeCaptions(reported.toStdString());
    for (int n = 0; n < int(entries.size()); ++n) {
        if (!entries[size_t(n)]) continue;
        QUrl url = movie;
        // Starting from the movie's own query keeps its parameters: "?id=7" gains the caption
        // number after id. The number is the entry's place in the header, so with entry 1
        // malformed the tracks carry 0 and 2.
        QUrlQuery query(url);
        query.addQueryItem(QString::fromLatin1(wire::kCaptionParam), QString::number(n));
        url.setQuery(query);
        const QString kind = QString::fromStdString(entries[size_t(n)]->kind);
        tracks.append({QString::fromStdString(entries[size_t(n)]->lang),
                       kind == QLatin1String("made")   ? CaptionKind::Made
                       : kind == QLatin1String("auto") ? CaptionKind::Generated
                                                       : CaptionKind::Translated,
                       QString::fromLatin1(url.toEncoded())});
    }
    return tracks;
}

qint64 MovieWaitMs(const QByteArray &reported) {
    return wire::DecodeWaitMs(reported.toStdString(), kMaxWaitMs);
}

QList<int> MovieHeights(const QByteArray &reported) {
    const std::vector<int> heights = wire::DecodeHeights(reported.toStdString());
    return QList<int>(heights.begin(), heights.end());
}

MovieAnswer AskAboutMovie(const QString &movieUrl, const StopFlag &stop) {
    if (!IsWebUrl(movieUrl)) return {};
    HttpOptions options;
    options.headOnly = true;
    // The order matters: headerValues is read by these positions below, 0 sound, 1 wait, 2
    // captions, 3 heights. Adding a header anywhere but at the end shifts them.
    options.captureHeaders = {wire::kAudioHeader, wire::kWaitHeader, wire::kCaptionsHeader, wire::kHeightsHeader};
    options.maxRedirects = 0;
    options.abortRequested = [&stop] { return stop.Stopped(); };
    // The answer must come from the movie's own server.
    const HttpResult r = HttpGet(movieUrl.toUtf8(), options, nullptr);
    if (r.failed || r.status != 200) return {};
    const qint64 wait = MovieWaitMs(r.headerValues.value(1));
    // The wait is relative, so it is added to the clock once the reply is in: a wait of 5000 ms
    // gives a start 5 s from now.
    return MovieAnswer{CaptionTracks(movieUrl, r.headerValues.value(2)), SeparateSoundUrl(movieUrl, r.headerValues.value(0)),
                       wait > 0 ? QDateTime::currentMSecsSinceEpoch() + wait : 0, MovieHeights(r.headerValues.value(3))};
}

MovieQuestion MovieQuestion::Ask(const QString &url) {
    MovieQuestion q;
    q.url = url;
    q.askedAt = QDateTime::currentMSecsSinceEpoch();
    // The job captures its own url and stop, because q is returned while the request may still be
    // running.
    q.answer = Background::Run([url, stop = q.stop] { return AskAboutMovie(url, stop); });
    return q;
}

bool MovieQuestion::Fresh(qint64 withinMs) const {
    return !url.isEmpty() && QDateTime::currentMSecsSinceEpoch() - askedAt < withinMs;
}
