#pragma once
// Search by words: when the box's text opens a search instead of a Load, and asking the
// local service's search route (GET /search?q=) for it. No widget here.
#include <QByteArray>
#include <QList>
#include <QString>

#include "platform/Background.h"

// Load opens the search window with the box's text, instead of the format message, exactly when
// all of these hold:
// - ExtractVideoId finds no ID in it;
// - it holds no "://" (a link without an ID, of any scheme, stays a bad link);
// - it holds a blank, or a character no ID can hold (anything but A-Z a-z 0-9 - _);
// - it holds a character that is neither blank nor a control character.
// So a mistyped ID (a 10-character token, "abc-def") is still refused as before.
bool IsSearchWords(const QString &text);

struct FoundVideo {
    QString id;        // 11 characters of A-Z a-z 0-9 - _
    QString title;     // may be empty
    QString channel;   // may be empty
    int duration = -1; // seconds; -1 unknown
    QString thumbnail; // the service's path of its picture ("/thumb/<ID>"); empty: none
};

struct SearchOutcome {
    // 0: answered (found may be empty); 1: the service refused (its problem class in problem);
    // 3: the request failed (unreachable, time-out, stopped); 4: the answer was not a search's.
    int result = 3;
    QList<FoundVideo> found;  // in the service's order, at most kMaxFound
    QByteArray problem;
};

constexpr int kMaxFound = 20;
constexpr int kMaxWords = 200;

// The words as sent: control characters dropped, blanks at either end trimmed, at most
// kMaxWords characters.
QString SearchWordsOf(const QString &typed);
// Searches for SearchWordsOf(typed); no words, no request (an empty answer). Blocks; for a
// worker (Background::Run). stop ends it early.
SearchOutcome SearchVideos(const QString &typed, const StopFlag &stop);
// A result's picture (its thumbnail path on the service), at most 256 KiB; empty on failure.
QByteArray FetchThumbnail(const QString &path, const StopFlag &stop);
// The Japanese reason shown for a failed search.
QString SearchFailureText(const SearchOutcome &outcome);
// A result's title as a Load of its ID would have kept it (escaped as the feed has it, through
// code page 932), for the history.
QString TitleAsLoadKeepsIt(const QString &title);
// "m:ss", or "h:mm:ss" from an hour on; empty when unknown.
QString DurationText(int seconds);
