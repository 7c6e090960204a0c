/*
 * Turns the service's problem class into a Japanese sentence for a Load, a search or the queue
 * window's status line. The text functions split the value with said() and compare its first word;
 * for Load and search, the detail after it goes to helpers that word waits, countries and start
 * times. A class outside a function's own set gives an empty string, which lets the caller fall
 * back to another text. Nothing is kept between calls.
 */
#include "video/LoadProblem.h"

#include <QDateTime>
#include <QList>
#include <QStringList>

namespace {
// A class and what follows it ("geo Japan, United States": "geo" and the names).
struct Said {
    QByteArray kind;
    QByteArray detail;
};

// Only the first space splits, so the detail keeps its own: "upcoming in 5400" gives "upcoming"
// and "in 5400". A value without a space has an empty detail.
Said said(const QByteArray &problem) {
    const QByteArray t = problem.trimmed();
    const qsizetype space = t.indexOf(' ');
    if (space < 0) return {t, {}};
    return {t.left(space), t.mid(space + 1).trimmed()};
}

// A whole number of seconds that fits a wait the user can read, else 0.
qint64 seconds(const QByteArray &text) {
    bool ok = false;
    const qint64 s = text.toLongLong(&ok);
    // Empty text, letters and numbers too big for 64 bits clear ok, so they give 0 just as zero,
    // negatives and 366 days or more do. Callers take 0 as "no time known" and leave the figure
    // out.
    return ok && s > 0 && s < 366LL * 86400 ? s : 0;
}

// "1時間", "20分", "2日": the largest unit that fits, rounded up.
QString span(qint64 s) {
    // Adding one less than the unit before dividing rounds up: 61 s gives 120 / 60 = 2分, and 3601
    // s gives 7200 / 3600 = 2時間. The unit is chosen before rounding, so 3599 s reads 60分, not 1時間.
    if (s < 3600) return QStringLiteral("%1分").arg(qMax<qint64>(1, (s + 59) / 60));
    if (s < 86400) return QStringLiteral("%1時間").arg((s + 3599) / 3600);
    return QStringLiteral("%1日").arg((s + 86399) / 86400);
}

QString waitText(const QByteArray &detail, const QString &what) {
    const QString head = QStringLiteral("動画サービスへの要求が多すぎるため、しばらく%1できません。").arg(what);
    if (const qint64 s = seconds(detail)) return head + QStringLiteral("%1ほどたってから、もう一度お試しください。").arg(span(s));
    return head + QStringLiteral("時間をおいてもう一度お試しください。");
}

QString resolverText(const QString &what) {
    return QStringLiteral("動画の情報を取り出すツール yt-dlp が古いか、必要な JavaScript 実行環境がないため%1できません。").arg(what);
}

QString signInText(const QString &what) {
    return QStringLiteral("動画サービスがログイン（ロボットでないことの確認）を求めているため、%1できません。時間をおいてもう一度お試しください。").arg(what);
}

// The countries as the resolver named them (its English names), a few at most.
QString countries(const QByteArray &detail) {
    constexpr int kShown = 6;
    // Percent-decoding comes before the split, so separators that arrive encoded divide the names
    // too, and before the UTF-8 conversion, as one character may span several encoded bytes.
    const QStringList names = QString::fromUtf8(QByteArray::fromPercentEncoding(detail))
                                  .split(QStringLiteral(", "), Qt::SkipEmptyParts);
    if (names.isEmpty()) return {};
    QString out = names.mid(0, kShown).join(QStringLiteral("、"));
    // Eight names show the first six and then "ほか2か国".
    if (names.size() > kShown) out += QStringLiteral(" ほか%1か国").arg(names.size() - kShown);
    return out;
}

QString upcomingText(const QByteArray &detail) {
    const QString head = QStringLiteral("この配信はまだ始まっていません");
    if (detail == "soon") return head + QStringLiteral("（まもなく開始）。");
    // "in 5400" passes 5400 to span(), which rounds it up to 2時間. An unusable number ends here
    // with the plain sentence and is not tried as a start time.
    if (detail.startsWith("in ")) {
        if (const qint64 s = seconds(detail.mid(3))) return head + QStringLiteral("（約%1後に開始）。").arg(span(s));
        return head + QStringLiteral("。");
    }
    bool ok = false;
    const qint64 at = detail.toLongLong(&ok);
    if (ok && at > 0 && at < 253402300800LL) {  // before the year 10000
        // fromSecsSinceEpoch gives local time, so the user reads the start by their own clock.
        const QString when = QDateTime::fromSecsSinceEpoch(at).toString(QStringLiteral("yyyy/MM/dd HH:mm"));
        return head + QStringLiteral("（開始予定 %1）。").arg(when);
    }
    return head + QStringLiteral("。");
}
}  // namespace

QString LoadProblemText(const QByteArray &problem) {
    const Said p = said(problem);
    const QByteArray &kind = p.kind;
    if (kind == "offline")
        return QStringLiteral("インターネットに接続できません。ネットワークの接続を確かめてから、もう一度お試しください。");
    if (kind == "unavailable")
        return QStringLiteral("この動画は見つかりません。削除されたか、ID が誤っている可能性があります。");
    if (kind == "private") return QStringLiteral("この動画は非公開のため再生できません。");
    if (kind == "signin") return signInText(QStringLiteral("再生"));
    if (kind == "age") return QStringLiteral("この動画は年齢確認が必要なため、ログインしないと再生できません。");
    if (kind == "members") return QStringLiteral("この動画はチャンネルのメンバー限定（または有料）のため再生できません。");
    if (kind == "geo") {
        // The sentence is complete without the countries; they are added only when the detail
        // names some.
        const QString head = QStringLiteral("この動画はお住まいの国や地域では公開されていないため、再生できません。");
        const QString where = countries(p.detail);
        return where.isEmpty() ? head : head + QStringLiteral("（公開されている国: %1）").arg(where);
    }
    if (kind == "drm") return QStringLiteral("この動画は著作権保護（DRM）がかかっているため、このプログラムでは再生できません。");
    if (kind == "ratelimited") return waitText(p.detail, QStringLiteral("再生"));
    if (kind == "resolver") return resolverText(QStringLiteral("再生"));
    if (kind == "upcoming") return upcomingText(p.detail);
    return {};
}

QString SearchProblemText(const QByteArray &problem) {
    const Said p = said(problem);
    if (p.kind == "offline")
        return QStringLiteral("インターネットに接続できないため検索できません。ネットワークの接続を確かめてください。");
    if (p.kind == "signin") return signInText(QStringLiteral("検索"));
    if (p.kind == "ratelimited") return waitText(p.detail, QStringLiteral("検索"));
    if (p.kind == "resolver") return resolverText(QStringLiteral("検索"));
    return {};
}

QString ListProblemText(const QByteArray &problem) {
    // One line under the list, with the count read after it: short.
    const QByteArray kind = said(problem).kind;
    if (kind == "offline") return QStringLiteral("インターネットに接続できません。");
    if (kind == "signin") return QStringLiteral("ログインを求められ、読み込めません。");
    if (kind == "ratelimited") return QStringLiteral("要求が多すぎるため、読み込めません。");
    if (kind == "resolver") return QStringLiteral("yt-dlp が古いため、読み込めません。");
    return {};
}

// "resolver" and the sign-in classes carry no detail, so the whole trimmed value is compared
// without said().
bool ResolverNeedsUpdate(const QByteArray &problem) { return problem.trimmed() == "resolver"; }

bool SignInMayHelp(const QByteArray &problem) {
    const QByteArray kind = problem.trimmed();
    return kind == "signin" || kind == "age" || kind == "members";
}
