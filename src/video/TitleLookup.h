#pragma once
// The title of a video, from the entry that the video service's feed gives for it.
#include <QByteArray>
#include <QString>
#include <functional>

// How a lookup talks to the feed. Tests shorten the limits; the program keeps the defaults.
struct LookupOptions {
    long connectTimeoutMs = 10000;
    long timeoutMs = 30000;        // whole request
    qint64 maxBodyBytes = 8 << 20; // a feed entry is a few kilobytes; more ends the lookup
    // Asked while a request runs; true ends it at once with code 3. The program passes one
    // that says it is closing, so a shutdown never waits on the network.
    std::function<bool()> abortRequested;
};
LookupOptions &GetLookupOptions();
// Whether GetLookupOptions().abortRequested is set and says true.
bool LookupAbortRequested();

// Asks the feed for videoId's entry and puts its text into *text. Blocks; safe to run on a
// worker thread (LongCommand::Wait), and ended at once by LongCommand::Abandon.
// 0: read; 1: status other than 200 (text empty); 2: text is null (nothing sent);
// 3: the request failed (unreachable, reset, time-out, bad URL, body too long; text empty).
int FetchVideoInfo(QString videoId, QString *text);

// What stands between the first "<title...>" and the first "</title>"; empty when there is none.
QString ExtractTitle(QString text);

// UTF-8 up to the first zero byte into UTF-16. Each byte that starts no well-formed
// character becomes U+FFFD.
QString Utf8ToUtf16(const QByteArray &utf8);
// UTF-16 into code page 932, one unit at a time: a leading byte-order mark is dropped, a unit
// without a CP932 form becomes one blank.
QByteArray Utf16ToAnsi(const QString &text);
