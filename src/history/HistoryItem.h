#pragma once
#include <QString>

// One entry of the play history; the title may be empty.
struct HistoryItem {
    QString VideoID;
    QString Title;

    friend bool operator==(const HistoryItem &, const HistoryItem &) = default;
};
