/*
 * Turns playback failures and waiting times into Japanese sentences for the user, and recognises a
 * broken read by its log line.
 */
#include "player/FailureText.h"

#include <mpv/client.h>

QString FailureText(int mpvError) {
    switch (mpvError) {
    case MPV_ERROR_LOADING_FAILED: return QStringLiteral("動画を読み込めませんでした。");
    case MPV_ERROR_UNKNOWN_FORMAT: return QStringLiteral("この形式の動画は再生できません。");
    case MPV_ERROR_NOTHING_TO_PLAY: return QStringLiteral("再生できる映像も音声もありません。");
    case MPV_ERROR_UNSUPPORTED: return QStringLiteral("この動画は再生に対応していません。");
    case MPV_ERROR_AO_INIT_FAILED: return QStringLiteral("音声を出力できません。");
    case MPV_ERROR_VO_INIT_FAILED: return QStringLiteral("映像を表示できません。");
    // An error code without a sentence of its own gets this general one.
    default: return QStringLiteral("動画を再生できませんでした。");
    }
}

QString BrokenReadText() { return QStringLiteral("動画の読み込みが途中で途切れました。"); }

QString NoNetworkText() { return QStringLiteral("ネットワークの利用が許可されていません。"); }

QString CountdownText(qint64 msLeft) {
    // Rounds up, so 1001 ms shows 2 seconds and 1 ms still shows 1; a time already past shows 0.
    const qint64 seconds = (qMax<qint64>(msLeft, 0) + 999) / 1000;
    return QStringLiteral("再生まであと %1 秒").arg(seconds);
}

bool IsBrokenRead(const QByteArray &prefix, const QByteArray &text) {
    // Both the module and the phrase must match, with case, so the same words from another module
    // do not count.
    if (!prefix.startsWith("ffmpeg") && !prefix.startsWith("stream") && !prefix.startsWith("lavf")) return false;
    return text.contains("HTTP error") || text.contains("Stream ends prematurely") ||
           text.contains("Connection refused") || text.contains("Connection reset");
}
