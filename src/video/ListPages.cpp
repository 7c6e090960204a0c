/*
 * Fetches one page of a list from the local service, turns its JSON into queue entries, and words
 * refusals and failures in Japanese for the window. The outcome starts out as a failed request
 * (result 3), so an early return already carries a meaning. Adding answered to start gives the
 * next page's start, as that count includes entries dropped here. ListFailureText reads the same
 * outcome afterwards, the service's named problem before the bare status.
 */
#include "video/ListPages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "video/LoadProblem.h"
#include "video/ServiceGet.h"
#include "wire/Wire.h"

namespace {
constexpr qint64 kMaxAnswerBytes = 1 << 20;
}

ListPageOutcome FetchListPage(const QString &listId, int start, const StopFlag &stop, int count) {
    count = qBound(1, count, wire::kMaxListPage);
    ListPageOutcome outcome;
    // A stop, an invalid list ID or a start below 1 sends no request; the ID is checked before it
    // becomes part of the path.
    if (stop.Stopped() || !wire::ValidListId(listId.toUtf8().toStdString()) || start < 1) return outcome;
    const QString path = QString::fromLatin1(wire::kListRoute) + listId;
    const std::string query = wire::WithParam(wire::WithParam(path.toStdString(), wire::kListStartParam, std::to_string(start)),
                                              wire::kListCountParam, std::to_string(count));
    QByteArray body;
    const HttpResult r = ServiceGet(QString::fromStdString(query), kMaxAnswerBytes, stop, &body, {wire::kProblemHeader});
    if (r.failed) return outcome;
    outcome.status = r.status;
    if (r.status != 200) {
        outcome.result = 1;
        // Without a header value the problem stays empty, and ListFailureText falls back to the
        // result and status.
        outcome.problem = r.headerValues.value(0).left(64);
        return outcome;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject() || !doc.object().value(QLatin1String("entries")).isArray()) {
        outcome.result = 4;
        return outcome;
    }
    outcome.result = 0;
    const double total = doc.object().value(QLatin1String("total")).toDouble(0);
    // The range is tested before the cast, since converting a double that does not fit an integer
    // is undefined; a missing, negative or huge total reads as 0.
    outcome.total = total > 0 && total < 1e9 ? (long long)total : 0;
    const QJsonArray entries = doc.object().value(QLatin1String("entries")).toArray();
    for (const QJsonValue &v : entries) {
        if (outcome.answered >= count) break;
        // Counted before the ID test: five entries with two unplayable IDs give answered 5 and
        // three kept.
        ++outcome.answered;
        const QJsonObject o = v.toObject();
        QueueEntry e;
        e.id = o.value(QLatin1String("id")).toString();
        if (!PlayQueue::PlayableId(e.id)) continue;
        e.title = o.value(QLatin1String("title")).toString().left(260);
        const double d = o.value(QLatin1String("duration")).toDouble(-1);
        e.duration = d >= 0 && d < 1e9 ? int(d) : -1;
        const QString reason = o.value(QLatin1String("reason")).toString();
        // An unknown reason becomes "unavailable" rather than empty, because an empty one would
        // make the entry playable.
        e.reason = reason.isEmpty() || wire::ValidListReason(reason.toStdString()) ? reason
                                                                                   : QStringLiteral("unavailable");
        outcome.entries.append(e);
    }
    // Where the next page starts: the entries of the list the page covered, those the service
    // left out of it too, never fewer than it holds nor more than a page.
    const double read = doc.object().value(QLatin1String("read")).toDouble(-1);
    // With 3 entries held and read 5, the next page starts 5 further on; read 2, or none (-1),
    // leaves 3.
    if (read >= outcome.answered && read <= wire::kMaxListPage) outcome.answered = int(read);
    return outcome;
}

QString ListReasonText(const QString &reason) {
    if (reason == QLatin1String("private")) return QStringLiteral("非公開");
    if (reason == QLatin1String("deleted")) return QStringLiteral("削除済み");
    if (reason.isEmpty()) return QString();
    return QStringLiteral("再生できません");
}

QString ListFailureText(const ListPageOutcome &outcome) {
    if (const QString why = ListProblemText(outcome.problem); !why.isEmpty()) return why;
    if (outcome.result == 3) return QStringLiteral("再生リストのサービスに接続できません。");
    if (outcome.result == 4) return QStringLiteral("再生リストを読み取れません。");
    if (outcome.status == 404) return QStringLiteral("再生リストが見つかりません。");
    if (outcome.status == 501) return QStringLiteral("このサービスでは再生リストを読めません。");
    return QStringLiteral("再生リストを読み込めませんでした。");
}
