/*
 * Reads the service's JSON listing into KeptRow values, sends the deletion of one video, and words
 * sizes, dates and states for display. FetchKeptVideos collects the whole body, then checks it
 * field by field, so that a row holds only values the display functions can take. Both requests
 * block and take a StopFlag, while the wording functions depend only on their arguments.
 */
#include "video/KeptVideos.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "platform/Http.h"
#include "res/Endpoints.h"
#include "video/PlayQueue.h"
#include "video/ServiceGet.h"
#include "wire/Wire.h"

namespace {
constexpr qint64 kMaxAnswerBytes = 4 << 20;

// JSON numbers are doubles; below 9e15 each whole number is held exactly, so the cast loses
// nothing but a fraction. A missing, non-numeric, negative or larger value gives otherwise.
qint64 wholeOr(const QJsonValue &v, qint64 otherwise) {
    const double d = v.toDouble(double(otherwise));
    return d >= 0 && d < 9e15 ? qint64(d) : otherwise;
}

bool knownState(const QString &s) {
    for (const char *known : wire::kKeptStates)
        if (s == QLatin1String(known)) return true;
    return false;
}
}  // namespace

KeptListing FetchKeptVideos(const QString &origin, const StopFlag &stop) {
    KeptListing listing;
    // Stopped before the request, or failed in it, the listing keeps its default result 3, which
    // KeptFailureText words as no connection.
    if (stop.Stopped()) return listing;
    QByteArray body;
    const HttpResult r = HttpGet((origin + QString::fromLatin1(wire::kKeptRoute)).toUtf8(), ServiceOptions(kMaxAnswerBytes, stop),
                                 [&body](const char *d, std::size_t n) {
                                     body.append(d, qsizetype(n));
                                     return true;
                                 });
    if (r.failed) return listing;
    listing.status = r.status;
    if (r.status != 200) {
        // Any status but 200 counts as a refusal; the status itself is kept in listing.status.
        listing.result = 1;
        return listing;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject() || !doc.object().value(QLatin1String("videos")).isArray()) {
        listing.result = 4;
        return listing;
    }
    // Set only after the shape is checked; an empty videos array is a good answer with no rows.
    listing.result = 0;
    const QJsonObject top = doc.object();
    listing.free = top.value(QLatin1String("free")).toDouble(-1) >= 0 ? wholeOr(top.value(QLatin1String("free")), -1) : -1;
    for (const QJsonValue &v : top.value(QLatin1String("videos")).toArray()) {
        const QJsonObject o = v.toObject();
        KeptRow row;
        row.id = o.value(QLatin1String("id")).toString();
        row.state = o.value(QLatin1String("state")).toString();
        // Only what names a video this program can load, in a state it knows.
        if (!PlayQueue::PlayableId(row.id) || !knownState(row.state)) continue;
        // Bounds a title from the service to 260 UTF-16 units.
        row.title = o.value(QLatin1String("title")).toString().left(260);
        row.duration = wholeOr(o.value(QLatin1String("duration")), -1);
        row.bytes = wholeOr(o.value(QLatin1String("bytes")), 0);
        row.keptAt = wholeOr(o.value(QLatin1String("kept")), 0);
        row.height = int(qBound(qint64(0), wholeOr(o.value(QLatin1String("height")), 0), qint64(100000)));
        // -1 stays the mark for not known, so a missing percent gives -1, while 140 is cut to 100.
        row.percent = int(qBound(qint64(-1), wholeOr(o.value(QLatin1String("percent")), -1), qint64(100)));
        // Sums the accepted rows only, so the total always matches what the list shows.
        listing.total += row.bytes;
        listing.rows.append(row);
    }
    return listing;
}

// The ID goes into the path as it stands, so one that PlayableId refuses returns 0 before any
// request is made.
long DeleteKeptVideo(const QString &id, const StopFlag &stop) {
    if (stop.Stopped() || !PlayQueue::PlayableId(id)) return 0;
    HttpOptions options = ServiceOptions(kMaxAnswerBytes, stop);
    // Replaces the method of the request, although the call is named HttpGet.
    options.method = "DELETE";
    const HttpResult r = HttpGet((FeedOrigin() + QString::fromLatin1(wire::kKeepRoute) + id).toUtf8(), options,
                                 [](const char *, std::size_t) { return true; });
    return r.failed ? 0 : r.status;
}

// One decimal below 10 of a unit, none from there on: 1536 bytes give 1.5 and "1.5 KB", 10240 give
// "10 KB". The u < 3 test keeps the index inside units, so anything larger stays in TB.
QString SizeText(qint64 bytes) {
    if (bytes < 0) return {};
    if (bytes < 1024) return QStringLiteral("%1 B").arg(bytes);
    const char *units[] = {"KB", "MB", "GB", "TB"};
    double v = double(bytes) / 1024;
    int u = 0;
    while (v >= 1024 && u < 3) {
        v /= 1024;
        ++u;
    }
    return QStringLiteral("%1 %2").arg(v, 0, 'f', v < 10 ? 1 : 0).arg(QLatin1String(units[u]));
}

QString KeptDateText(qint64 unixTime) {
    if (unixTime <= 0) return {};
    return QDateTime::fromSecsSinceEpoch(unixTime).toString(QStringLiteral("yyyy/MM/dd HH:mm"));
}

QString KeptQualityText(int height) { return height > 0 ? QStringLiteral("%1p").arg(height) : QString(); }

// States with wording of their own come first; what remains, a kept video, shows its date, or
// nothing when keptAt is 0. A keep without a known percent is worded without the number.
QString KeptStateText(const KeptRow &row) {
    if (row.state == QLatin1String("keeping"))
        return row.percent >= 0 ? QStringLiteral("保存中 %1%").arg(row.percent) : QStringLiteral("保存中");
    if (row.state == QLatin1String("waiting")) return QStringLiteral("保存待ち");
    if (row.state == QLatin1String("damaged")) return QStringLiteral("壊れています");
    if (row.state == QLatin1String("partial")) return QStringLiteral("途中まで");
    return KeptDateText(row.keptAt);
}

QString KeptSpaceText(qint64 total, qint64 free) {
    const QString line = QStringLiteral("合計 %1").arg(SizeText(total));
    // 0 is a known value, a full disk, and is shown as "0 B"; only a negative one drops the part.
    return free >= 0 ? line + QStringLiteral("・空き %1").arg(SizeText(free)) : line;
}

QString KeptFailureText(const KeptListing &listing) {
    if (listing.result == 3) return QStringLiteral("ビデオのサービスに接続できません。");
    if (listing.result == 4) return QStringLiteral("保存したビデオの一覧を読み取れません。");
    // Left for a refusal by the service, result 1.
    return QStringLiteral("保存したビデオの一覧を読み込めませんでした。");
}
