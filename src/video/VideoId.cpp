#include "video/VideoId.h"

namespace {
constexpr qsizetype kIdLength = 11;
const QLatin1String kHttp("http://");
const QLatin1String kHttps("https://");

// The units after the first "v=" of the whole text, at most kIdLength of them.
QString afterFirstV(const QString &input) {
    const qsizetype at = input.indexOf(QLatin1String("v="));
    return at >= 0 ? input.mid(at + 2, kIdLength) : QString();
}

bool endsId(QChar c) {
    return c == u'?' || c == u'&' || c == u'#' || c == u'/' || c.isSpace();
}

// The short forms a browser copies, after the first scheme marker: host youtu.be with the ID
// as the whole first path segment, or any host with /shorts/, /live/ or /embed/ followed by
// the ID. The ID must be exactly kIdLength units, ended by the text's end or a URL delimiter.
QString shortFormId(const QString &input) {
    qsizetype start = input.indexOf(kHttp);
    qsizetype marker = kHttp.size();
    const qsizetype secure = input.indexOf(kHttps);
    if (secure >= 0 && (start < 0 || secure < start)) {
        start = secure;
        marker = kHttps.size();
    }
    if (start < 0) return QString();
    const qsizetype hostAt = start + marker;
    const qsizetype slash = input.indexOf(u'/', hostAt);
    if (slash < 0) return QString();
    const QStringView host = QStringView(input).mid(hostAt, slash - hostAt);
    const QStringView path = QStringView(input).mid(slash);
    qsizetype idAt = -1;
    if (host == QLatin1String("youtu.be")) {
        idAt = slash + 1;
    } else {
        for (const char *prefix : {"/shorts/", "/live/", "/embed/"}) {
            if (path.startsWith(QLatin1String(prefix))) {
                idAt = slash + qsizetype(qstrlen(prefix));
                break;
            }
        }
    }
    if (idAt < 0 || idAt + kIdLength > input.size()) return QString();
    const qsizetype end = idAt + kIdLength;
    for (qsizetype i = idAt; i < end; ++i)
        if (endsId(input.at(i))) return QString();
    if (end < input.size() && !endsId(input.at(end))) return QString();
    return input.mid(idAt, kIdLength);
}
}  // namespace

QString ExtractVideoId(QString input) {
    QString id;
    if (input.contains(kHttp)) {
        // The first "v=" anywhere wins, even inside a longer parameter name.
        id = afterFirstV(input);
    } else if (input.size() == kIdLength) {
        // Taken as typed, even when it looks like the start of a secure link.
        return input;
    } else if (input.contains(kHttps)) {
        id = afterFirstV(input);
    }
    // Links without a usable "v=" may still be one of the short forms.
    if (id.isEmpty()) id = shortFormId(input);
    return id;
}
