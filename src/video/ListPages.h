#pragma once
// Reading a list from the local service a page at a time (the list route of wire/Wire.h).
#include <QList>
#include <QString>

#include "platform/Background.h"
#include "video/PlayQueue.h"
#include "wire/Wire.h"

struct ListPageOutcome {
    // 0: answered; 1: the service refused (404: no such list); 3: the request failed
    // (unreachable, time-out, stopped); 4: the answer was not a list's.
    int result = 3;
    long status = 0;
    long long total = 0;  // the list's entries, all pages
    int answered = 0;     // entries of the list the page covered, kept or not: where the next page starts
    QByteArray problem;   // the service's class of a refusal (Zembrin-Problem), may be empty
    QList<QueueEntry> entries;  // this page's, playable IDs only, reasons known ones only
};

// Entries start to start + wire::kMaxListPage - 1 (from 1) of the list. Blocks; for a worker thread.
ListPageOutcome FetchListPage(const QString &listId, int start, const StopFlag &stop, int count = wire::kMaxListPage);

// What the window says of an entry that cannot play (非公開, 削除済み, 再生できません).
QString ListReasonText(const QString &reason);
// What the window says of a list that could not be read.
QString ListFailureText(const ListPageOutcome &outcome);
