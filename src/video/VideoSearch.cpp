/*
 * Decides whether typed text is a search, sends its cleaned words to the service and turns the
 * JSON answer into a checked list of videos. An entry is dropped when its ID is malformed, while a
 * bad duration or picture path only leaves that field unset. Pictures are fetched by a separate
 * call with the path kept in a result. The remaining functions turn outcomes, durations and titles
 * into text.
 */
#include "video/VideoSearch.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <algorithm>

#include "platform/CodePage.h"

#include "platform/Http.h"
#include "video/LoadProblem.h"
#include "video/ServiceGet.h"
#include "video/TitleEncoding.h"
#include "video/VideoId.h"
#include "wire/Wire.h"

namespace {
constexpr qint64 kMaxAnswerBytes = 1 << 20;
constexpr qint64 kMaxPictureBytes = 256 * 1024;

bool idCharacter(QChar c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-' ||
           c == u'_';
}

bool playableId(const QString &id) { return id.size() == 11 && std::all_of(id.begin(), id.end(), idCharacter); }

}  // namespace

bool IsSearchWords(const QString &text) {
    // This test goes first and takes any text of exactly 11 units as an ID, blanks included:
    // "hello world" is therefore no search.
    if (!ExtractVideoId(text).isEmpty()) return false;
    if (text.contains(QLatin1String("://"))) return false;
    bool notId = false, something = false;
    for (QChar c : text) {
        notId = notId || !idCharacter(c);
        something = something || !(c.isSpace() || c.category() == QChar::Other_Control);
    }
    return notId && something;
}

QString SearchWordsOf(const QString &typed) {
    QString words;
    // 200 characters need at most 400 UTF-16 units, so copying stops there. Leading blanks count
    // towards that, since trimming comes later.
    for (qsizetype i = 0; i < typed.size() && words.size() < 2 * kMaxWords; ++i)
        if (typed.at(i).category() != QChar::Other_Control) words += typed.at(i);
    words = words.trimmed();
    // Counted in characters, so a cut never splits a surrogate pair.
    QList<uint> characters = words.toUcs4();
    if (characters.size() > kMaxWords) characters.resize(kMaxWords);
    // Trimmed again because the cut may have left a blank at the end.
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(characters.constData()), characters.size()).trimmed();
}

SearchOutcome SearchVideos(const QString &typed, const StopFlag &stop) {
    SearchOutcome outcome;
    // An outcome starts with result 3, so returning it untouched here or after a failed request
    // reports a failure.
    if (stop.Stopped()) return outcome;
    const QString words = SearchWordsOf(typed);
    if (words.isEmpty()) {
        outcome.result = 0;
        return outcome;
    }
    QByteArray body;
    // Percent-encoding keeps the words inside their one parameter: a typed '&' goes out as %26 and
    // cannot start another.
    const HttpResult r = ServiceGet(QString::fromLatin1(wire::kSearchRoute) + QLatin1Char('?') + QLatin1String(wire::kSearchWords) + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(words.toUtf8())),
                             kMaxAnswerBytes, stop, &body, {wire::kProblemHeader});
    if (r.failed) return outcome;
    if (r.status != 200) {
        outcome.result = 1;
        // Index 0 is the only header asked for; value() gives an empty class if the list is empty.
        outcome.problem = r.headerValues.value(0).left(64);
        return outcome;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject() || !doc.object().value(QLatin1String("results")).isArray()) {
        outcome.result = 4;
        return outcome;
    }
    outcome.result = 0;
    for (const QJsonValue &v : doc.object().value(QLatin1String("results")).toArray()) {
        // Counts accepted videos only, so skipped entries do not use up the limit.
        if (outcome.found.size() >= kMaxFound) break;
        const QJsonObject o = v.toObject();
        FoundVideo f;
        f.id = o.value(QLatin1String("id")).toString();
        // An entry that is no JSON object reads as an empty one and is dropped here too, for its
        // empty ID.
        if (!playableId(f.id)) continue;
        f.title = o.value(QLatin1String("title")).toString();
        f.channel = o.value(QLatin1String("channel")).toString();
        const double d = o.value(QLatin1String("duration")).toDouble(-1);
        // The upper bound keeps the cast within int; fractions are cut off, so 59.9 becomes 59.
        f.duration = d >= 0 && d < 1e9 ? int(d) : -1;
        // Only a path of the service itself: nothing in an answer sends the program elsewhere.
        const QString thumb = o.value(QLatin1String("thumbnail")).toString();
        if (thumb == QLatin1String(wire::kThumbRoute) + f.id) f.thumbnail = thumb;
        outcome.found.append(f);
    }
    return outcome;
}

QByteArray FetchThumbnail(const QString &path, const StopFlag &stop) {
    QByteArray body;
    const HttpResult r = ServiceGet(path, kMaxPictureBytes, stop, &body);
    return !r.failed && r.status == 200 ? body : QByteArray();
}

QString SearchFailureText(const SearchOutcome &outcome) {
    if (outcome.result == 3) return QStringLiteral("検索サービスに接続できません。");
    if (outcome.result == 4) return QStringLiteral("検索の結果を読み取れません。");
    // A problem class without a text of its own falls through to the general message.
    if (const QString why = SearchProblemText(outcome.problem); !why.isEmpty()) return why;
    return QStringLiteral("検索できませんでした。");
}

QString DurationText(int seconds) {
    if (seconds < 0) return {};
    const int h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    // 3725 seconds give h 1, m 62 % 60 = 2 and s 5: "1:02:05".
    if (h > 0) return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QLatin1Char('0'));
}

QString TitleAsLoadKeepsIt(const QString &title) {
    // A Load reads the title out of the feed entry, where it stands XML-escaped, and passes it
    // through code page 932: the history keeps the same text either way.
    QString escaped;
    for (QChar c : title) {
        switch (c.unicode()) {
        case u'&': escaped += QLatin1String("&amp;"); break;
        case u'<': escaped += QLatin1String("&lt;"); break;
        case u'>': escaped += QLatin1String("&gt;"); break;
        case u'\'': escaped += QLatin1String("&apos;"); break;
        case u'"': escaped += QLatin1String("&quot;"); break;
        default: escaped += c;
        }
    }
    // A unit without a CP932 form comes back as a blank, so the result may differ from the title
    // passed in by more than its escapes.
    return Cp932ToUtf16(Utf16ToAnsi(escaped));
}
