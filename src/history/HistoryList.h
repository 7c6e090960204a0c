#pragma once
// The play history, newest first, and its file: section SYSTEM with COUNT, then one
// section "ITEM%d" per entry with VIDEOID and TITLE, and where playback stopped as POSITION with
// the ID it belongs to as POSITIONID.
#include <QList>
#include <QString>

#include "history/HistoryItem.h"

class HistoryList {
public:
    static constexpr int MaxItems = 50;         // kept by Add only
    static constexpr int MaxValueLength = 260;  // characters read per value
    static constexpr int MaxCount = 10000;      // COUNT is read as at most this

    // Puts item first unless an entry with the same VideoID (whole string, case
    // significant) is there; then drops the last entry if there are more than MaxItems.
    // Returns whether the list changed.
    bool Add(const HistoryItem &item);
    // Appends the entries of the file at path, in the file's order, duplicates and empty
    // entries included. A missing file adds nothing. Returns false, with a line on standard
    // error, when the file exists but cannot be read.
    bool Load(const QString &path);
    // Writes every entry to the file at path; other sections and keys stay as they are.
    // Returns false, with the path and the reason on standard error, when the file cannot
    // be written; it then stays as it was.
    bool Save(const QString &path) const;

    int size() const { return static_cast<int>(m_items.size()); }
    bool isEmpty() const { return m_items.isEmpty(); }
    const HistoryItem &at(int i) const { return m_items.at(i); }
    void RemoveAt(int i) { m_items.removeAt(i); }
    void SetTitle(int i, const QString &title) { m_items[i].Title = title; }
    void SetPosition(int i, int seconds) { m_items[i].Position = seconds; }
    // The index of videoId's entry, -1 when none.
    int IndexOf(const QString &videoId) const;
    const QList<HistoryItem> &Items() const { return m_items; }

private:
    QList<HistoryItem> m_items;
};
