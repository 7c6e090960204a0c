#pragma once
#include <QString>

// What the Load box makes of a text: a video to load, a list to queue, words to search, or
// nothing it can use.
enum class BoxAction { Load, Queue, Search, Refused };

struct BoxReading {
    BoxAction action = BoxAction::Refused;
    QString videoId;  // Load, and Queue when the link names its video: played at once
    QString listId;   // Queue only
};

// A list ID as the service names lists: 2 to 64 letters, digits, '-' and '_'.
bool ValidListId(const QString &id);

// The value of the first "list=" parameter (after '?' or '&') of an http:// or https:// link,
// up to '&', '#', a blank or the end; empty when there is none or it is not a valid list ID.
QString ExtractListId(const QString &input);

// The box's rules, in order: a link with a valid list is queued (its v= video, when it has one,
// plays at once); else a video ID loads as it always has; else words are searched; else refused.
BoxReading ReadBox(const QString &typed);
