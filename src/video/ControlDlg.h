#pragma once
// The control panel inside the main window: the VideoID box, Load and the play history
// button. It owns the Player window and the history window.
#include "history/HistoryDlg.h"
#include "history/HistoryHost.h"
#include "player/PlayerDlg.h"
#include "platform/DialogWindow.h"
#include "video/PreparedLoad.h"

class MovieEngine;
class ResumeKeeper;
class VideoKeeping;

class CControlDlg : public DialogWindow, public HistoryHost {
    Q_OBJECT
public:
    CControlDlg();

    // Destroys the history window (it writes History.ini) and the player panel, then writes
    // Zembrin.ini, then hides itself. Its windows are created in OnInitDialog.
    bool DestroyWindow() override;
    void PlayFromHistory(HistoryItem item) override;
    int LookupTitle(const QString &videoId, QString *title) override;
    void KeepFromHistory(const HistoryItem &item) override;

    // What the program around the panel (start-up, the desktop's controls, requests from
    // outside) asks of it, so nothing there reaches through its members:
    // the Player's engine, null without a movie control;
    MovieEngine *Engine() const;
    // the video last loaded or played from the history;
    QString CurrentId() const { return m_strCurrentId; }
    // the history, newest first;
    const HistoryList &History() const { return m_historyDlg.m_items; }
    // the Player and the history window, for their places on the screen;
    QWidget *PlayerWindow() { return &m_playerDlg; }
    QWidget *HistoryWindow() { return &m_historyDlg; }
    // text handed in from outside (the command line, a second start, the desktop), loaded as
    // if typed into the box and Load pressed; dropped while a lookup runs (the box keeps what
    // the user typed).
    void LoadText(const QString &text);
    // A video found by a search, loaded as a Load of its ID is (the Player, the history, the
    // resume place, Zembrin.ini), without the title lookup when title is not empty; dropped
    // while a lookup runs.
    void LoadFound(const QString &id, const QString &title);
    // The video likely to be LoadFound next (a queue's next entry): its movie's first question
    // asked now, so that Load finds it answered and its start time waited out; again on a later call.
    void PrepareNext(const QString &id) { m_prepared.PrepareNext(id); }
    QString NextPrepared() const { return m_prepared.NextPrepared(); }

    // Keeping (保存): id kept in the service's store, the states told in the Player's menu and on
    // the history rows; null before the panel is created.
    void KeepVideo(const QString &id);
    VideoKeeping *Keeping() const { return m_keeping; }

    // Reads Zembrin.ini (SettingsFile::Program), the one read in a run; the box shows its ID.
    void LoadSettings();
    // Writes the current ID; false, with the reason on standard error, when that fails.
    bool SaveSettings();

signals:
    // A Load failed because the resolver is too old or lacks its runtime: offer the set-up.
    void resolverNeedsUpdate();
    // A Load failed for a reason a signed-in session may mend: offer the sign-in setting.
    void signInMayHelp();
    // Load found words in the box, not an ID (IsSearchWords): the search window takes them.
    void searchRequested(const QString &words);
    // Load found a list link (ReadBox): the queue window reads it; videoId, when not empty,
    // is loaded by this Load itself.
    void listRequested(const QString &listId, const QString &videoId);
    // キューに追加 in the history window: the queue window takes the entry.
    void addToQueueRequested(const QString &videoId, const QString &title);

public slots:
    // The lookup runs on a worker thread while the windows stay alive; a Load while one runs
    // is dropped, one while a box waits is not. Saves the history and the current ID as they
    // change.
    void OnLoad();
    void OnHistory();

protected:
    bool OnInitDialog() override;
    void DoDataExchange(bool save) override;

private:
    // The tests' one way to the panel's parts (tests/support/PanelFixture.h).
    friend struct PanelParts;

    // Makes id the current ID in memory; true when it changed and Zembrin.ini is to be saved.
    bool setCurrentId(const QString &id);
    // Writes Zembrin.ini, telling the user once on failure; last in a command, as the box
    // lets other commands run.
    void saveSettingsAsYouGo();
    void playAndKeepPlace(const QString &id, const MovieQuestion &ahead = {});
    // A Load of id once it is known, typed being what the box held; with knownTitle, no lookup.
    void loadId(const QString &id, const QString &typed, const QString &knownTitle);

    CHistoryDlg m_historyDlg;
    CPlayerDlg m_playerDlg;
    QString m_strCurrentId;
    QString m_strInput;
    ResumeKeeper *m_resume = nullptr;  // with a movie control only
    VideoKeeping *m_keeping = nullptr;
    PreparedLoad m_prepared;  // the title lookup and the movie's question for the box's ID
};
