#pragma once
// What the history window needs from the window that owns it (the control panel):
// playing an entry again and looking a title up, without depending on that window's code.
#include <QString>

#include "history/HistoryItem.h"

class HistoryHost {
public:
    // Plays item's video; the history is not touched.
    virtual void PlayFromHistory(HistoryItem item) = 0;
    // Asks the video feed for videoId's title: returns the lookup's result code, and on 0
    // sets *title to the title found (possibly empty).
    virtual int LookupTitle(const QString &videoId, QString *title) = 0;
    // Keeps item's video in the service's store (保存); the history is not touched.
    virtual void KeepFromHistory(const HistoryItem &item) { (void)item; }

protected:
    ~HistoryHost() = default;
};
