#pragma once
// The answer to a HEAD of the movie, asked before it opens: its captions (Zembrin-Captions), its
// picture heights (Zembrin-Heights), how long it is held back (Zembrin-Wait), and its sound when
// that comes as a stream of its own (Zembrin-Audio; the engine merges the two itself). Only
// addresses on the movie's own server are followed: nothing else from the network steers the load.
#include <QByteArray>
#include <QList>
#include <QString>

#include <QFuture>

#include "platform/Background.h"
#include "player/Captions.h"
#include "wire/Wire.h"

// http or https: a movie from a server, asked about before it opens, capped, captioned.
bool IsWebUrl(const QString &url);

// The sound's address for movieUrl from the header's value (a path on the same server), or an
// empty string when there is none or it is not one the engine follows: another scheme, host or
// port, or anything but plain printable ASCII.
QString SeparateSoundUrl(const QString &movieUrl, const QByteArray &reported);

// The caption tracks a Zembrin-Captions header offers for movieUrl ("ja:made,en:auto,ja:tran"):
// the n-th entry is served at movieUrl with zembrin-caption=<n> added, so every track is on
// the movie's own server. A malformed entry is left out (the others keep their numbers), and
// so is everything past kMaxCaptionTracks; nothing for a movie that is not http(s).
QList<CaptionTrack> CaptionTracks(const QString &movieUrl, const QByteArray &reported);
constexpr int kMaxCaptionTracks = wire::kMaxCaptionTracks;

// What the movie's server tells of a movie before it is opened.
struct MovieAnswer {
    QList<CaptionTrack> captions;  // CaptionTracks of its Zembrin-Captions header
    QString soundUrl;    // SeparateSoundUrl of its Zembrin-Audio header
    qint64 startsAt = 0; // from its Zembrin-Wait header: the movie is held back until this
                         // time (ms since the epoch; its pre-roll), 0 when it is not
    QList<int> heights;  // MovieHeights of its Zembrin-Heights header
};

// Asks the movie's server with a HEAD (blocking; up to the server's resolve time, or until
// stop is set). Nothing for a movie that is not http(s) or on any failure (the load
// itself then shows why).
MovieAnswer AskAboutMovie(const QString &movieUrl, const StopFlag &stop);

// The question in the background: asked once, ahead of Load or by it, dropped when abandoned.
struct MovieQuestion {
    QString url;
    QFuture<MovieAnswer> answer;
    StopFlag stop;
    qint64 askedAt = 0;  // ms since the epoch

    static MovieQuestion Ask(const QString &url);
    // Drops the question under way: its HEAD ends at once.
    void Abandon() const { stop.Stop(); }
    // Asked less than withinMs ago.
    bool Fresh(qint64 withinMs) const;
};

// The wait a Zembrin-Wait header names, in ms: a whole number from 0 to kMaxWaitMs; 0 for
// anything else.
qint64 MovieWaitMs(const QByteArray &reported);
constexpr qint64 kMaxWaitMs = 10 * 60 * 1000;

// The picture heights a Zembrin-Heights header names ("1080,720,360"): whole numbers from 1
// to 99999, comma-separated, at most kMaxHeights of them; nothing when any part is not one.
QList<int> MovieHeights(const QByteArray &reported);
constexpr qsizetype kMaxHeights = wire::kMaxHeights;
