#pragma once
#include <QString>

// One entry of the play history; the title may be empty.
struct HistoryItem {
    QString VideoID;
    QString Title;
    int Position = -1;  // whole seconds where playback stopped; -1 when not known

    friend bool operator==(const HistoryItem &, const HistoryItem &) = default;
};
