#pragma once
// The title of a video, from the entry that the video service's feed gives for it.
#include <QString>

#include "platform/Background.h"

// How a lookup talks to the feed. Tests shorten the limits; the program keeps the defaults.
// Closing the program (LongCommand::Abandon) ends a running lookup at once.
struct LookupOptions {
    long connectTimeoutMs = 10000;
    long timeoutMs = 30000;        // whole request
    qint64 maxBodyBytes = 8 << 20; // a feed entry is a few kilobytes; more ends the lookup
};
LookupOptions &GetLookupOptions();

// Asks the feed for videoId's entry and puts its text into *text. Blocks; safe to run on a
// worker thread (Background.h), and ended at once by LongCommand::Abandon.
// 0: read; 1: status other than 200 (text empty); 2: text is null (nothing sent);
// 3: the request failed (unreachable, reset, time-out, bad URL, body too long; text empty).
// stop, when given, ends the request early too; quiet leaves out the debug report (a
// lookup made before Load shows nothing of its own). problem, when given, gets the service's
// class of why it gave no entry (its Zembrin-Problem header: LoadProblem.h), else empty.
int FetchVideoInfo(QString videoId, QString *text, const StopFlag &stop = StopFlag(), bool quiet = false,
                   QByteArray *problem = nullptr);

// What stands between the first "<title...>" and the first "</title>"; empty when there is none.
QString ExtractTitle(QString text);
