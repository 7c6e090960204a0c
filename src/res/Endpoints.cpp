/*
 * Gives the service and maker addresses, reading the environment on each call.
 */
#include "res/Endpoints.h"

#include <QByteArray>

namespace {
QString fromEnv(const char *name, const char *fallback) {
    const QByteArray v = qgetenv(name);
    // A variable set to nothing counts as unset.
    QString origin = v.isEmpty() ? QString::fromLatin1(fallback) : QString::fromUtf8(v);
    while (origin.endsWith(QLatin1Char('/'))) origin.chop(1);
    // No slash at the end, so "host//" becomes "host".
    return origin;
}
}  // namespace

QString FeedOrigin() { return fromEnv("ZEMBRIN_FEED_ORIGIN", "http://gdata.youtube.com"); }
QString PlayerOrigin() { return fromEnv("ZEMBRIN_PLAYER_ORIGIN", "http://www.youtube.com"); }
QString MakerPageUrl() { return QStringLiteral("http://www.kestwick.com/toppage/"); }
