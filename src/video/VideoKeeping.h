#pragma once
// The keeps the program asks for and is told of. 保存 from the Player's menu (the video
// playing), the history window and the search window goes through here to the service; each
// state comes back in the background and shows in the Player's menu, for the video playing,
// and on its history row. While a keep is under way, or the kept videos' window follows one,
// the service's listing of kept videos (one GET /kept) is read every second, for every keep at
// once; a keep that leaves it unkept is asked once why it stopped. The history's videos are
// read from the same listing when the window first shows. Owned by the control panel, which
// owns both windows.
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include "platform/Background.h"
#include "video/KeepRequests.h"
#include "video/KeptVideos.h"

class CHistoryDlg;
class CPlayerDlg;
class QTimer;

class VideoKeeping : public QObject {
    Q_OBJECT
public:
    static constexpr int kPollMs = 1000;

    VideoKeeping(CPlayerDlg &player, CHistoryDlg &history, QObject *parent = nullptr);

    // Keeps id at the Player's quality (自動: the service's own); the video playing also with
    // the caption track in use.
    void Keep(const QString &id);
    // id plays from now on: its state is asked and the Player's menu tells it.
    void Playing(const QString &id);
    KeepState StateOf(const QString &id) const { return m_states.value(id); }
    // The listing is read every kPollMs while on, whatever this program keeps (the kept
    // videos' window, while it shows a keep under way).
    void FollowListing(bool on);
    // Some keep is under way and asked about, or the listing followed.
    bool Polling() const;
    // No more questions; the answers under way are dropped.
    void Shutdown();

signals:
    void stateChanged(const QString &id);
    // Each listing the poll read, for the kept videos' window.
    void listingRead(const KeptListing &listing);

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void ask(const QString &id, bool afterFailure = false);
    void take(const QString &id, const KeepState &s, bool afterFailure);
    void show(const QString &id);
    void poll();
    void list();
    void listed(const KeptListing &listing);
    int captionInUse() const;

    CPlayerDlg &m_player;
    CHistoryDlg &m_history;
    QString m_playing;
    QHash<QString, KeepState> m_states;
    QSet<QString> m_asking;  // a question under way, so a slow service is not asked twice
    QTimer *m_poll = nullptr;
    StopFlag m_stop;
    bool m_ended = false;
    bool m_historyAsked = false;  // the history's videos, once
    bool m_listing = false;       // a listing under way
    bool m_following = false;
};
