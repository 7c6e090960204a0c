/*
 * Keeps a list's entries in order, finds the nearest playable one on either side of the current
 * entry, and stores the queue in an INI file. Indexes shift when entries are removed or swapped,
 * so Remove and MoveUp carry m_current along with its entry. While nothing is current, m_nextFrom
 * marks the place from which Next looks forward and Previous looks back. Append and Load both keep
 * out IDs that fail PlayableId and hold the queue to kMaxEntries.
 */
#include "video/PlayQueue.h"

#include <QDebug>

#include "platform/Profile.h"
#include "wire/Wire.h"

namespace {
constexpr qsizetype kMaxValue = 260;
constexpr int kMaxDuration = 100 * 24 * 3600;
QString itemSection(int i) { return QStringLiteral("ITEM%1").arg(i); }
}  // namespace

bool PlayQueue::PlayableId(const QString &id) {
    if (id.size() != 11) return false;
    // Plain ASCII ranges are compared, so full-width digits and accented letters fail, which
    // QChar's own letter tests would let through.
    for (const QChar c : id)
        if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-' ||
              c == u'_'))
            return false;
    return true;
}

void PlayQueue::Start(const QString &listId) {
    Clear();
    m_listId = listId;
}

int PlayQueue::Append(const QList<QueueEntry> &entries) {
    int added = 0;
    for (const QueueEntry &e : entries) {
        // Tested before the limit, so a full queue counts as cut only when a playable entry had to
        // be left out.
        if (!PlayableId(e.id)) continue;
        if (size() >= kMaxEntries) {
            m_cut = true;
            break;
        }
        m_entries.append(e);
        ++added;
    }
    return added;
}

void PlayQueue::SetCurrent(int i) {
    // An index outside the queue means none playing, and Next then searches from the top.
    m_current = i >= 0 && i < size() ? i : -1;
    m_nextFrom = 0;
}

int PlayQueue::Next() const {
    // With entry 2 current the search starts at 3; with none it starts at m_nextFrom itself, since
    // the entry there has yet to play.
    for (int i = m_current >= 0 ? m_current + 1 : m_nextFrom; i < size(); ++i)
        if (m_entries[i].Playable()) return i;
    return -1;
}

int PlayQueue::Previous() const {
    // After playing entry 3 is removed, m_nextFrom is 3: Previous starts at 2 and Next at 3.
    for (int i = (m_current >= 0 ? m_current : m_nextFrom) - 1; i >= 0 && i < size(); --i)
        if (m_entries[i].Playable()) return i;
    return -1;
}

int PlayQueue::IndexOf(const QString &id) const {
    // A list may hold a video twice, so the current entry and those after it are tried before
    // earlier ones. With none current this loop covers the whole queue and the second runs zero
    // times.
    for (int i = std::max(m_current, 0); i < size(); ++i)
        if (m_entries[i].id == id) return i;
    for (int i = 0; i < std::min(std::max(m_current, 0), size()); ++i)
        if (m_entries[i].id == id) return i;
    return -1;
}

void PlayQueue::Remove(int i) {
    if (i < 0 || i >= size()) return;
    m_entries.removeAt(i);
    if (i == m_current) {
        // The one playing plays on; the next is the one that followed it.
        m_current = -1;
        m_nextFrom = i;
    } else if (i < m_current) {
        --m_current;
    } else if (m_current < 0 && i < m_nextFrom) {
        // The place moves up with the entries below the removed one. Removing the entry at
        // m_nextFrom itself changes nothing, as its follower slides into that index.
        --m_nextFrom;
    }
}

bool PlayQueue::MoveUp(int i) {
    if (i <= 0 || i >= size()) return false;
    m_entries.swapItemsAt(i, i - 1);
    // The swap moves two entries, so the mark must follow whichever of them is playing.
    if (m_current == i) m_current = i - 1;
    else if (m_current == i - 1) m_current = i;
    return true;
}

// Moving i down is the same swap as moving i + 1 up; for the last entry i + 1 equals size(), which
// MoveUp refuses.
bool PlayQueue::MoveDown(int i) { return MoveUp(i + 1); }

void PlayQueue::Clear() {
    m_listId.clear();
    m_entries.clear();
    m_current = -1;
    m_nextFrom = 0;
    m_cut = false;
}

bool PlayQueue::Load(const QString &path) {
    // Cleared first, so a file that cannot be read leaves an empty queue and not the old one.
    Clear();
    ProfileFile file;
    if (!file.Load(path)) {
        qWarning().noquote() << "Cannot read the queue" << path << "-" << file.ErrorString();
        return false;
    }
    const QString listId = file.GetString(u"QUEUE", u"LIST", QString(), 65);
    if (wire::ValidListId(listId.toUtf8().toStdString())) m_listId = listId;
    int count = file.GetInt(u"QUEUE", u"COUNT", 0);
    if (count > kMaxEntries) {
        count = kMaxEntries;
        m_cut = true;
    }
    for (int i = 0; i < count; ++i) {
        const QString section = itemSection(i);
        QueueEntry e;
        e.id = file.GetString(section, u"ID", QString(), kMaxValue);
        // Stopping instead of skipping keeps each entry's index equal to its section number, which
        // CURRENT relies on.
        if (!PlayableId(e.id)) break;
        e.title = file.GetString(section, u"TITLE", QString(), kMaxValue);
        const int d = file.GetInt(section, u"LENGTH", -1);
        e.duration = d >= 0 && d <= kMaxDuration ? d : -1;
        const QString reason = file.GetString(section, u"REASON", QString(), 20);
        // A reason this program never wrote: not to be played all the same.
        e.reason = reason.isEmpty() || wire::ValidListReason(reason.toStdString()) ? reason : QStringLiteral("unavailable");
        m_entries.append(e);
    }
    const int current = file.GetInt(u"QUEUE", u"CURRENT", -1);
    // Set after the entries are in, because the index is checked against size(): a CURRENT beyond
    // a shortened queue becomes -1.
    SetCurrent(current);
    return true;
}

void PlayQueue::MarkFailed(int i) {
    // An entry that already has a reason keeps it, so "private" is not overwritten and Save still
    // writes it.
    if (i < 0 || i >= size() || !m_entries[i].Playable()) return;
    m_entries[i].reason = QStringLiteral("unavailable");
    m_entries[i].failedHere = true;
}

bool PlayQueue::Save(const QString &path) const {
    ProfileFile file;
    // A file that cannot be read is not written over. Sections past COUNT are not removed here,
    // but Load stops at COUNT and does not read them.
    bool ok = file.Load(path);
    if (ok) {
        file.SetString(u"QUEUE", u"LIST", m_listId);
        file.SetInt(u"QUEUE", u"COUNT", size());
        file.SetInt(u"QUEUE", u"CURRENT", m_current);
        for (int i = 0; i < size(); ++i) {
            const QString section = itemSection(i);
            file.SetString(section, u"ID", m_entries[i].id);
            file.SetString(section, u"TITLE", m_entries[i].title);
            file.SetInt(section, u"LENGTH", m_entries[i].duration);
            file.SetString(section, u"REASON", m_entries[i].failedHere ? QString() : m_entries[i].reason);
        }
        ok = file.Save();
    }
    if (!ok) qWarning().noquote() << "Cannot save the queue to" << path << "-" << file.ErrorString();
    return ok;
}
