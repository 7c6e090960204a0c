#include "video/LoadProblem.h"

#include <QDateTime>
#include <QList>

QString LoadProblemText(const QByteArray &problem) {
    const QList<QByteArray> words = problem.trimmed().split(' ');
    const QByteArray kind = words.value(0);
    if (kind == "unavailable") return QStringLiteral("この動画は見つからないか、非公開です。");
    if (kind == "restricted")
        return QStringLiteral("この動画は年齢確認、メンバー限定、またはログインが必要なため再生できません。");
    if (kind == "ratelimited")
        return QStringLiteral("動画サービスへの要求が多すぎるため、しばらく再生できません。時間をおいてもう一度お試しください。");
    if (kind == "resolver")
        return QStringLiteral("動画の情報を取り出すツール yt-dlp が古いか、必要な JavaScript 実行環境がないため再生できません。");
    if (kind == "upcoming") {
        bool ok = false;
        const qint64 at = words.value(1).toLongLong(&ok);
        if (ok && at > 0 && at < 253402300800LL) {  // before the year 10000
            const QString when = QDateTime::fromSecsSinceEpoch(at).toString(QStringLiteral("yyyy/MM/dd HH:mm"));
            return QStringLiteral("この配信はまだ始まっていません（開始予定 %1）。").arg(when);
        }
        return QStringLiteral("この配信はまだ始まっていません。");
    }
    return {};
}

bool ResolverNeedsUpdate(const QByteArray &problem) { return problem.trimmed() == "resolver"; }
