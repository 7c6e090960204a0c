#pragma once
// The service's kept videos (the kept route of wire/Wire.h): the listing read, a video deleted,
// and how the kept videos' window words each field.
#include <QList>
#include <QString>

#include "platform/Background.h"

struct KeptRow {
    QString id;             // always a playable ID
    QString title;          // empty when not known yet
    qint64 duration = -1;   // seconds
    qint64 bytes = 0;
    qint64 keptAt = 0;      // Unix time, 0: not kept yet
    int height = 0;         // 0: not known
    QString state;          // kept, damaged, waiting, keeping, partial
    int percent = -1;
    bool Plays() const { return state == QLatin1String("kept"); }
    bool UnderWay() const { return state == QLatin1String("waiting") || state == QLatin1String("keeping"); }
};

struct KeptListing {
    // 0: answered; 1: the service refused; 3: the request failed; 4: not a listing.
    int result = 3;
    long status = 0;
    QList<KeptRow> rows;
    qint64 total = 0;
    qint64 free = -1;  // -1: not known
};

// The listing of the service at origin (scheme, host and port). Blocks; for a worker thread.
KeptListing FetchKeptVideos(const QString &origin, const StopFlag &stop);
// DELETE of the video's keep: the service's status, 0 when it could not be asked.
long DeleteKeptVideo(const QString &id, const StopFlag &stop);

// "1.4 MB", "820 KB", "3.2 GB" (1024 to the step); empty below 0.
QString SizeText(qint64 bytes);
// "2027/01/03 19:05" in local time; empty for 0.
QString KeptDateText(qint64 unixTime);
// "720p"; empty when not known.
QString KeptQualityText(int height);
// What the date column says of a video not (yet) kept: 保存中 42%, 保存待ち, 壊れています, 途中まで.
QString KeptStateText(const KeptRow &row);
// The line under the list: "合計 1.4 MB・空き 12.3 GB" (the free space left out when not known).
QString KeptSpaceText(qint64 total, qint64 free);
// Why the listing could not be read.
QString KeptFailureText(const KeptListing &listing);
