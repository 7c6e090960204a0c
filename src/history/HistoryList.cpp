/*
 * Keeps the play history in memory and moves it to and from an ini file through ProfileFile. Load
 * appends the entries COUNT announces, and Save writes into a fresh reading of the same file, so
 * keys it does not set survive. Each position is stored with the ID of its video, and
 * ParseResumePosition accepts it on loading only when that ID matches the section's VIDEOID.
 */
#include "history/HistoryList.h"

#include <QDebug>

#include "history/ResumePosition.h"
#include "platform/Profile.h"

namespace {
QString itemSection(int i) { return QStringLiteral("ITEM%1").arg(i); }
}  // namespace

bool HistoryList::Add(const HistoryItem &item) {
    for (const HistoryItem &e : m_items)
        if (e.VideoID == item.VideoID) return false;
    m_items.prepend(item);
    // Drops one entry at most: a file with 60 entries loads whole, and each Add then keeps it at
    // 60.
    if (m_items.size() > MaxItems) m_items.removeLast();
    return true;
}

int HistoryList::IndexOf(const QString &videoId) const {
    for (int i = 0; i < size(); ++i)
        if (m_items[i].VideoID == videoId) return i;
    return -1;
}

bool HistoryList::Load(const QString &path) {
    ProfileFile file;
    if (!file.Load(path)) {
        qWarning().noquote() << "Cannot read the play history" << path << "-" << file.ErrorString();
        return false;
    }
    int count = file.GetInt(u"SYSTEM", u"COUNT", 0);
    if (count <= 0) return true;
    if (count > MaxCount) {
        // A damaged file must not make us build millions of entries.
        qWarning().noquote() << "The play history" << path << "says COUNT" << count << "- reading the first"
                             << MaxCount;
        count = MaxCount;
    }
    m_items.reserve(m_items.size() + count);
    for (int i = 0; i < count; ++i) {
        const QString section = itemSection(i);
        HistoryItem item;
        item.VideoID = file.GetString(section, u"VIDEOID", QString(), MaxValueLength);
        item.Title = file.GetString(section, u"TITLE", QString(), MaxValueLength);
        item.Position = ParseResumePosition(file.GetString(section, u"POSITION", QString(), MaxValueLength),
                                            file.GetString(section, u"POSITIONID", QString(), MaxValueLength),
                                            item.VideoID);
        m_items.append(item);
    }
    return true;
}

bool HistoryList::Save(const QString &path) const {
    ProfileFile file;
    // A file that cannot be read is not written either, as its other keys would be lost.
    bool ok = file.Load(path);
    if (ok) {
        // Sections past the new COUNT stay in the file unread: going from 3 entries to 2 leaves
        // ITEM2 behind.
        file.SetInt(u"SYSTEM", u"COUNT", size());
        for (int i = 0; i < size(); ++i) {
            const QString section = itemSection(i);
            file.SetString(section, u"VIDEOID", m_items[i].VideoID);
            file.SetString(section, u"TITLE", m_items[i].Title);
            // A section without a position gets none, but a stale one is cleared.
            const QString none = QStringLiteral("\x01");
            // The default "\x01" stands for a missing POSITION, which tells it from an empty one.
            // Only a key that is there gets blanked, and an empty text loads as -1.
            if (m_items[i].Position >= 0) {
                file.SetInt(section, u"POSITION", m_items[i].Position);
                file.SetString(section, u"POSITIONID", m_items[i].VideoID);
            } else if (file.GetString(section, u"POSITION", none) != none) {
                file.SetString(section, u"POSITION", QString());
                file.SetString(section, u"POSITIONID", QString());
            }
        }
        ok = file.Save();
    }
    if (!ok) qWarning().noquote() << "Cannot save the play history to" << path << "-" << file.ErrorString();
    return ok;
}
