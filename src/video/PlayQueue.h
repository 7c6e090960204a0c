#pragma once
// The queue of a list: its entries in order, the one playing, and its file (Queue.ini beside
// History.ini, in the same INI form; only this program reads it).
#include <QList>
#include <QString>

struct QueueEntry {
    QString id;          // always a playable 11-character ID
    QString title;       // as the list gave it, may be empty
    int duration = -1;   // whole seconds, -1 unknown
    QString reason;      // empty: plays; else "private", "deleted" or "unavailable"
    bool failedHere = false;  // "unavailable" because its Load failed in this run: not written
    bool Playable() const { return reason.isEmpty(); }
};

class PlayQueue {
public:
    static constexpr int kMaxEntries = 5000;  // the rest of a longer list is cut

    const QList<QueueEntry> &Entries() const { return m_entries; }
    int size() const { return int(m_entries.size()); }
    QString ListId() const { return m_listId; }
    // The entry playing, -1 none.
    int Current() const { return m_current; }
    bool Cut() const { return m_cut; }

    // A new list, empty until its pages are appended.
    void Start(const QString &listId);
    // Adds a page's entries at the end; entries without a playable ID are left out, and those
    // past kMaxEntries cut (Cut() then says so). Returns how many were added.
    int Append(const QList<QueueEntry> &entries);
    void SetCurrent(int i);
    // The entry that plays after the current one / before it: the nearest playable one; -1 none.
    int Next() const;
    int Previous() const;
    // The index of id in the queue, from the current entry on, else from the start; -1 none.
    int IndexOf(const QString &id) const;

    // Entry i's Load failed: it does not play again in this run (the file keeps it playable,
    // since the next start may find the service or the network back).
    void MarkFailed(int i);

    void Remove(int i);
    // Swaps entry i with the one above / below it; false at either end.
    bool MoveUp(int i);
    bool MoveDown(int i);
    void Clear();

    // Reads the file as far as it is sound: a missing file is an empty queue, a count past
    // kMaxEntries is cut, the entries end at the first one without a playable ID, a value out
    // of its range reads as none. False only when the file cannot be read.
    bool Load(const QString &path);
    // Written beside the old file and renamed over it.
    bool Save(const QString &path) const;

    static bool PlayableId(const QString &id);

private:
    QString m_listId;
    QList<QueueEntry> m_entries;
    int m_current = -1;
    int m_nextFrom = 0;  // with none playing: where the next is looked for
    bool m_cut = false;
};
