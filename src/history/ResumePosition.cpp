/*
 * Reads saved playback positions, decides where a replay starts and formats seconds for display. A
 * position of -1 means none is known; ResumeStart turns it into 0, the beginning.
 */
#include "history/ResumePosition.h"

namespace {
constexpr double kShortestResumable = 180;  // seconds of movie
constexpr int kEarliest = 10;               // seconds in
constexpr double kLatestShare = 0.95;       // of the length
constexpr int kMaxDigits = 7;               // more is no movie position
}  // namespace

int ParseResumePosition(const QString &position, const QString &owner, const QString &videoId) {
    if (videoId.isEmpty() || owner != videoId) return -1;
    // Seven digits at most, so toInt below cannot overflow.
    if (position.isEmpty() || position.size() > kMaxDigits) return -1;
    for (QChar c : position)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return -1;
    return position.toInt();
}

int ResumeStart(int position, double duration) {
    // Written as a negated test so that a NaN duration also gives 0.
    if (!(duration > kShortestResumable)) return 0;
    // For a length of 200 s the limit is 190: 185 resumes, 195 starts over.
    if (position < kEarliest || position > duration * kLatestShare) return 0;
    return position;
}

QString PositionText(int seconds) {
    if (seconds < 0) seconds = 0;
    // 3725 gives 1, 2 and 5, shown as "1:02:05".
    const int h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    if (h > 0) return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QLatin1Char('0'));
}
