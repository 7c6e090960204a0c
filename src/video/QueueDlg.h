#pragma once
// The queue window (再生リスト): a list's entries with their number, title and length, the one
// playing marked, an entry that cannot play with its reason; 再生, 削除, 上へ / 下へ, クリア.
// Owned by the main window; closing it only hides it (ModelessWindow). The list is read a page
// at a time in the background and fills the window as pages come; the queue is kept in
// Queue.ini as it changes.
#include "platform/Background.h"
#include "platform/ModelessWindow.h"
#include "video/ListPages.h"
#include "video/PlayQueue.h"

class CControlDlg;
class QLabel;
class QTimer;
class QTreeWidget;

class CQueueDlg : public ModelessWindow {
    Q_OBJECT
public:
    static constexpr int kPageTries = 5;        // a failing page, asked again at most this often in a row
    static constexpr int kRetryGapMs = 1000;    // and at most once a second
    static constexpr int kShowWithinMs = 200;   // a list's Load shows the window by then at the latest

    CQueueDlg();

    CControlDlg *m_pControl = nullptr;  // plays through its LoadFound; set before Create
    QTreeWidget *m_listCtrl = nullptr;  // IDC_QUEUELIST, once created

    // Reads Queue.ini (none: an empty queue); once, before the window is first shown.
    void LoadQueue();
    // A list's Load: the queue becomes the list, read from its first page. playing, when not
    // empty, is the video the Load plays now (marked once its entry comes); else the list's
    // first playable entry plays as soon as it is read. Shows the window.
    void OpenList(const QString &listId, const QString &playing);
    // Shows the window in front with the focus.
    void Open();
    // A list's Load shows the window here (its first entry's picture is up), or when a page
    // plays nothing, or kShowWithinMs after the Load; the page after the first entry's is
    // asked for here too.
    void ShowOpened();
    // キューに追加: the video goes to the end of the queue with the title and length it came
    // with (no lookup); the window shows it. False when the ID cannot play or the queue is full.
    bool Enqueue(const QString &id, const QString &title, int duration);

    const PlayQueue &Queue() const { return m_queue; }
    // Plays entry i as a Load of its ID (the list's title kept, no lookup); false when i cannot
    // play. PlayNext / PlayPrevious: the nearest playable entry after / before the current one.
    bool PlayAt(int i);
    bool PlayNext();
    bool PlayPrevious();
    // Entry i's Load failed: marked 再生できません for this run and passed over from now on.
    void MarkFailed(int i);
    bool HasNext() const { return m_queue.Next() >= 0; }
    bool HasPrevious() const { return m_queue.Previous() >= 0; }
    bool Reading() const { return m_reading; }
    QString StatusText() const;

    bool DestroyWindow() override;

signals:
    // A page came (or the reading ended) and the rows show it.
    void rowsShown();
    // The entries changed (a page came, an entry was removed or moved, the queue was cleared or
    // replaced), or the current entry changed.
    void entriesChanged();
    void currentChanged();

public slots:
    void OnPlay();    // the selected entry, through the control panel
    void OnDelete();
    void OnUp();
    void OnDown();
    void OnClear();
    void OnOK() override;  // Enter off the buttons: plays the selected entry

protected:
    bool OnInitDialog() override;

private:
    void stopReading();
    void readPage();
    void pageRead(const ListPageOutcome &outcome);
    bool pageTaken(const ListPageOutcome &outcome);  // true: it began the first entry's Load
    void goOn();  // the page held back for the first entry's picture asked for
    bool play(int i);  // false: not played (a Load is waiting)
    void showRows(int select);
    int selectedRow() const;
    void setStatus(const QString &text);
    void save();

    PlayQueue m_queue;
    QLabel *m_status = nullptr;
    QTimer *m_retry = nullptr;
    QTimer *m_show = nullptr;      // bounds the wait for a list's first picture
    bool m_showPending = false;    // a list's Load has its window still to show
    bool m_pageAtPicture = false;  // the page after the first entry's waits for its picture too
    StopFlag m_stop;
    unsigned m_generation = 0;
    int m_nextStart = 1;   // the next page's first entry, from 1
    int m_failures = 0;    // in a row
    bool m_reading = false;
    bool m_playFirst = false;  // no video of the Load: the first playable entry plays when read
    QString m_waitingFor;      // the Load's video, marked when its entry comes
    QString m_statusText;
};
