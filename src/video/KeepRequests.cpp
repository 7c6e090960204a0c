/*
 * Turns a keep request, or a question about its progress, into one HTTP exchange, and the answer's
 * headers into a KeepState. StartKeep and AskKeep both go through ask, which blocks, hands the
 * keep header to ReadKeepHeader and adds the problem class when the keep failed. KeepGoesOn,
 * KeepOffered and KeepStateText judge and word the resulting value alone, without another request.
 */
#include "video/KeepRequests.h"

#include <QUrl>

#include <iterator>

#include "platform/Http.h"
#include "res/Endpoints.h"
#include "res/SignInRequests.h"
#include "video/LoadProblem.h"
#include "video/ServiceGet.h"
#include "wire/Wire.h"

namespace {
constexpr qint64 kMaxAnswerBytes = 4096;

// Only a start is a POST and carries the cap and the caption; a question skips both, so the 0 and
// -1 that AskKeep passes are never used.
KeepState ask(const QString &id, bool start, int cap, int caption, const StopFlag &stop) {
    QString path = PlayerOrigin() + QString::fromLatin1(wire::kKeepRoute) + QString::fromLatin1(QUrl::toPercentEncoding(id));
    if (start) {
        path = QString::fromStdString(wire::WithHeightCap(path.toStdString(), cap));
        // Track 0 is a real track, so only a negative number leaves the parameter out.
        if (caption >= 0) path = QString::fromStdString(wire::WithParam(path.toStdString(), wire::kCaptionParam, std::to_string(caption)));
    }
    HttpOptions options = ServiceOptions(kMaxAnswerBytes, stop);
    options.post = start;
    // The values are read back by position: value(0) is the keep header, value(1) the problem
    // header.
    options.captureHeaders = {wire::kKeepHeader, wire::kProblemHeader};
    const HttpResult r = HttpGet(WithSignIn(path).toUtf8(), options, [](const char *, std::size_t) { return true; });
    KeepState s;
    if (r.failed) {
        s.kind = KeepState::Unreachable;
        return s;
    }
    // A service without the route, or without a store, answers no keep at all.
    if (r.status != 200 && r.headerValues.value(0).isEmpty()) {
        // NotHere ends the matter, as KeepOffered is false for it; another status, say 500, stays
        // Unknown and may be tried again.
        s.kind = r.status == 404 || r.status == 501 ? KeepState::NotHere : KeepState::Unknown;
        return s;
    }
    // Also reached with a status other than 200 when the keep header is present: the header then
    // decides, not the status.
    s = ReadKeepHeader(r.headerValues.value(0));
    if (s.kind == KeepState::Failed) s.problem = r.headerValues.value(1).left(64);
    return s;
}
}  // namespace

// Splits at the first two spaces only, so the reason may hold spaces itself: after the state word,
// "42 disk is slow" gives percent 42 and reason "disk is slow". Fields are set only once the state
// and the percent are both accepted, so a malformed value returns the default Unknown.
KeepState ReadKeepHeader(const QByteArray &header) {
    KeepState s;
    const QByteArray text = header.trimmed();
    const qsizetype space = text.indexOf(' ');
    if (space <= 0) return s;
    const QByteArray state = text.left(space);
    const QByteArray rest = text.mid(space + 1);
    const qsizetype end = rest.indexOf(' ');
    bool ok = false;
    const int percent = rest.left(end < 0 ? rest.size() : end).toInt(&ok);
    if (!ok || percent < 0 || percent > 100) return s;
    // Paired by index with wire::kKeepStates, so a state added or moved there must be added or
    // moved here. The assert catches a differing count, not a differing order.
    static const KeepState::Kind kinds[] = {KeepState::None,   KeepState::Waiting, KeepState::Keeping, KeepState::Kept,
                                            KeepState::Full,   KeepState::Failed,  KeepState::Refused, KeepState::Damaged};
    static_assert(std::size(kinds) == std::size(wire::kKeepStates));
    for (std::size_t i = 0; i < std::size(kinds); ++i) {
        if (state != wire::kKeepStates[i]) continue;
        s.kind = kinds[i];
        s.percent = percent;
        s.reason = end < 0 ? QString() : QString::fromUtf8(rest.mid(end + 1));
        return s;
    }
    return s;
}

KeepState StartKeep(const QString &id, int cap, int caption, const StopFlag &stop) { return ask(id, true, cap, caption, stop); }

KeepState AskKeep(const QString &id, const StopFlag &stop) { return ask(id, false, 0, -1, stop); }

bool KeepGoesOn(const KeepState &s) { return s.kind == KeepState::Waiting || s.kind == KeepState::Keeping; }

bool KeepOffered(const KeepState &s) {
    switch (s.kind) {
    case KeepState::None:
    case KeepState::Full:
    case KeepState::Damaged:
    case KeepState::Unreachable:
    case KeepState::Unknown:
        return true;
    case KeepState::Failed:
        // A protected video stays protected; anything else may pass.
        return s.problem != "drm";
    // Waiting, Keeping and Kept need no new request; Refused and NotHere are taken as final.
    default:
        return false;
    }
}

QString KeepStateText(const KeepState &s) {
    switch (s.kind) {
    case KeepState::Unknown:
    case KeepState::None:
        return {};
    case KeepState::Waiting:
        return QStringLiteral("保存待ち");
    case KeepState::Keeping:
        return QStringLiteral("保存中 %1%").arg(s.percent);
    case KeepState::Kept:
        return QStringLiteral("保存済み");
    case KeepState::Full:
        return QStringLiteral("保存できません: 保存先のディスクがいっぱいです");
    case KeepState::Refused:
        return QStringLiteral("ライブ配信は保存できません");
    case KeepState::Damaged:
        return QStringLiteral("保存したファイルが壊れています。もう一度保存してください");
    case KeepState::NotHere:
        return QStringLiteral("このビデオサービスは保存に対応していません");
    case KeepState::Unreachable:
        return QStringLiteral("保存できません: ビデオサービスに接続できません");
    // Worded below, the most specific cause first: the unwritable store, then drm, then the
    // general text for the problem class, and a plain sentence when that has none.
    case KeepState::Failed:
        break;
    }
    if (s.reason == QLatin1String(wire::kKeepUnwritable)) return QStringLiteral("保存できません: 保存先に書き込めません");
    if (s.problem == "drm") return QStringLiteral("著作権保護（DRM）がかかった動画は保存できません");
    if (const QString why = LoadProblemText(s.problem); !why.isEmpty()) return QStringLiteral("保存できません: ") + why;
    return QStringLiteral("保存できませんでした");
}
