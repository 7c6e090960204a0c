/*
 * Looks up the title for the ID in the edited text before Load asks, on one std::thread at a time.
 * TextEdited starts the lookup at once or through the quiet timer; the worker stores its answer in
 * the shared Lookup under m_mutex, and a queued threadEnded joins it and starts an ID that waited.
 * Take hands over the answer or waits for it on m_done. Abandoning only sets a flag for the
 * request to poll, so the thread must still be joined.
 */
#include "video/PreLookup.h"

#include <QElapsedTimer>

#include <atomic>

#include "platform/LongCommand.h"
#include "video/TitleLookup.h"
#include "video/VideoId.h"

// Held by shared_ptr on both threads, so it outlives its replacement in m_current. result, text
// and age mean something only once done is set; abandoned is atomic because the request polls it
// without the lock.
struct PreLookup::Lookup {
    QString id;
    std::atomic<bool> abandoned{false};
    bool done = false;  // under m_mutex
    int result = 3;
    QString text;
    QElapsedTimer age;
};

PreLookup::PreLookup(QObject *parent) : QObject(parent) {
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(kQuietMs);
    connect(&m_quiet, &QTimer::timeout, this, [this] { start(ExtractVideoId(m_text)); });
}

PreLookup::~PreLookup() { Shutdown(); }

void PreLookup::SetEnabled(bool on) {
    m_enabled = on;
    if (!on) {
        m_quiet.stop();
        abandonCurrent();
    }
}

void PreLookup::abandonCurrent() {
    m_waitingId.clear();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_current) m_current->abandoned = true;
    m_done.notify_all();
}

void PreLookup::TextEdited(const QString &text) {
    // Compared with the old text, so this comes before the assignment: one more character is
    // typing, 11 into an empty box is a paste.
    const bool pasted = text.size() - m_text.size() > 1;
    m_text = text;
    m_quiet.stop();
    const QString id = ExtractVideoId(text);
    {
        // The lock must end with this block: abandonCurrent takes the same mutex, which is not
        // recursive.
        std::lock_guard<std::mutex> lock(m_mutex);
        // The same ID in other words (a link's tail edited) keeps its lookup.
        if (m_current && m_current->id == id && !m_current->abandoned) return;
    }
    abandonCurrent();
    if (!m_enabled || m_shutdown || id.isEmpty()) return;
    if (pasted) start(id);
    else m_quiet.start();
}

void PreLookup::start(const QString &id) {
    if (!m_enabled || m_shutdown || id.isEmpty()) return;
    // A thread stays joinable after its function returns, until threadEnded joins it; assigning
    // over a joinable std::thread would end the program.
    if (m_thread.joinable()) {  // one at a time: this one follows when the running one ends
        m_waitingId = id;
        return;
    }
    auto lookup = std::make_shared<Lookup>();
    lookup->id = id;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_current = lookup;
    }
    emit lookupStarting(id);
    m_thread = std::thread([this, lookup] {
        QString text;
        const int result = FetchVideoInfo(lookup->id, &text, [&lookup] { return lookup->abandoned.load(); }, true);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            lookup->result = result;
            lookup->text = text;
            lookup->age.start();
            lookup->done = true;
        }
        m_done.notify_all();
        // Queued to this object's thread, since a thread cannot join itself. Shutdown's join keeps
        // the object alive until the call is posted.
        QMetaObject::invokeMethod(this, [this] { threadEnded(); }, Qt::QueuedConnection);
    });
}

void PreLookup::threadEnded() {
    if (m_thread.joinable()) m_thread.join();
    emit lookupEnded();
    const QString next = m_waitingId;
    m_waitingId.clear();
    if (!next.isEmpty() && next == ExtractVideoId(m_text)) start(next);
}

void PreLookup::LoadStarting(const QString &id) {
    m_quiet.stop();
    m_waitingId.clear();
    std::lock_guard<std::mutex> lock(m_mutex);
    // A lookup of this same ID is left running for Take.
    if (m_current && m_current->id != id) m_current->abandoned = true;
    m_done.notify_all();
}

bool PreLookup::Take(const QString &id, QString *text) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The copy keeps the lookup alive if m_current is replaced. The wait below releases the mutex
    // so the worker can store its answer, and its 50 ms limit bounds how late
    // LongCommand::Abandoned() is noticed.
    const std::shared_ptr<Lookup> lookup = m_current;
    if (!lookup || lookup->id != id || lookup->abandoned) return false;
    // Under way: its answer comes sooner than a request of Load's own.
    while (!lookup->done && !lookup->abandoned && !LongCommand::Abandoned())
        m_done.wait_for(lock, std::chrono::milliseconds(50));
    if (!lookup->done || lookup->abandoned || lookup->result != 0 || lookup->age.elapsed() >= m_keepMs) return false;
    *text = lookup->text;
    return true;
}

void PreLookup::Shutdown() {
    // Set before the join, so a threadEnded still queued cannot start another lookup.
    m_shutdown = true;
    m_quiet.stop();
    abandonCurrent();
    if (m_thread.joinable()) m_thread.join();
}
