#include "video/ControlDlg.h"

#include <QDebug>
#include <QFutureWatcher>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "platform/Background.h"
#include "platform/LongCommand.h"
#include "res/ProgramTexts.h"
#include "res/SettingsFile.h"
#include "res/Templates.h"
#include "video/ListLink.h"
#include "video/LoadProblem.h"
#include "video/ResumeKeeper.h"
#include "video/TitleLookup.h"
#include "video/VideoId.h"
#include "video/VideoSearch.h"
#include "video/VideoKeeping.h"
#include "res/Resource.h"

namespace {
constexpr int kValueLimit = 260;

// The lookup on a worker thread; the windows stay alive meanwhile. With early, an answer of
// the lookup made before Load stands in for the request. problem: why the service gave none.
int fetchWhileWindowsLive(const QString &videoId, QString *text, PreparedLoad *early = nullptr,
                          QByteArray *problem = nullptr) {
    int result = 3;
    QString fetched;
    QByteArray why;
    if (early && early->Take(videoId, &fetched)) result = 0;
    else LongCommand::Wait([&] { result = FetchVideoInfo(videoId, &fetched, StopFlag(), false, &why); });
    *text = fetched;
    if (problem) *problem = why;
    return result;
}

// How long a Load whose title is in waits for its movie's question, asked beside the lookup.
constexpr int kMovieAnswerWaitMs = 250;

// Returns once the movie's question is answered, or after withinMs; the windows stay alive.
void waitForMovieAnswer(const MovieQuestion &movie, int withinMs) {
    if (movie.url.isEmpty() || movie.answer.isFinished()) return;
    QFutureWatcher<MovieAnswer> watcher;
    QTimer limit;
    limit.setSingleShot(true);
    Background::WaitLiveUntil([&](const std::function<void()> &finished) {
        QObject::connect(&watcher, &QFutureWatcherBase::finished, finished);
        QObject::connect(&limit, &QTimer::timeout, finished);
        watcher.setFuture(movie.answer);
        limit.start(withinMs);
    });
}
}  // namespace

CControlDlg::CControlDlg() : DialogWindow(ControlPanelTemplate()) {}

bool CControlDlg::OnInitDialog() {
    LoadSettings();
    UpdateData(false);

    m_playerDlg.Create(nullptr);
    m_playerDlg.show();

    m_historyDlg.m_pControl = this;
    m_historyDlg.Create(nullptr);
    m_historyDlg.hide();
    connect(&m_historyDlg, &CHistoryDlg::addToQueueRequested, this, &CControlDlg::addToQueueRequested);
    if (MovieEngine *engine = m_playerDlg.Engine()) m_resume = new ResumeKeeper(*engine, m_historyDlg, this);
    m_keeping = new VideoKeeping(m_playerDlg, m_historyDlg, this);

    connect(Item<QPushButton>(IDC_LOAD), &QPushButton::clicked, this, &CControlDlg::OnLoad);
    connect(Item<QLineEdit>(IDC_VIDEOID), &QLineEdit::textEdited, &m_prepared, &PreparedLoad::TextEdited);
    m_prepared.SetMovieAsker([this](const QString &id) { return m_playerDlg.PrepareVideo(id); });
    connect(Item<QPushButton>(IDC_HISTORY), &QPushButton::clicked, this, &CControlDlg::OnHistory);
    return true;
}

void CControlDlg::DoDataExchange(bool save) { DDX_Text(save, IDC_VIDEOID, m_strInput); }

void CControlDlg::LoadSettings() {
    // The one read of Zembrin.ini in a run; the Player reads its keys from it too.
    SettingsFile &settings = SettingsFile::Program();
    settings.Load();
    m_strInput = settings.GetString(SettingsKeys::VideoId, m_strInput, kValueLimit);
    m_strCurrentId = m_strInput;
    m_prepared.SetEnabled(settings.GetInt(SettingsKeys::LookupAhead, 0, 1, 1) == 1);
}

bool CControlDlg::SaveSettings() {
    SettingsFile &settings = SettingsFile::Program();
    settings.Set(SettingsKeys::VideoId, m_strCurrentId);
    // On the way out: the reason goes to standard error only, a shutdown waits on no box.
    return settings.Save(SettingsFile::Report::LogOnly);
}

bool CControlDlg::setCurrentId(const QString &id) {
    if (id == m_strCurrentId) return false;
    m_strCurrentId = id;
    SettingsFile::Program().Set(SettingsKeys::VideoId, id);
    return true;
}

void CControlDlg::saveSettingsAsYouGo() {
    // Saved as it changes, so a crash or a lost display keeps it; a failure is told once.
    SettingsFile::Program().Save();
}

void CControlDlg::OnLoad() {
    // One lookup at a time: a Load while one runs is dropped.
    if (LongCommand::Running()) return;
    UpdateData(true);
    const QString typed = m_strInput;
    const BoxReading reading = ReadBox(typed);
    switch (reading.action) {
    case BoxAction::Queue:
        // The list is read while its own video (if it names one) loads as any Load does.
        emit listRequested(reading.listId, reading.videoId);
        if (!reading.videoId.isEmpty()) loadId(reading.videoId, typed, QString());
        return;
    case BoxAction::Load:
        loadId(reading.videoId, typed, QString());
        return;
    case BoxAction::Search:
        // Words rather than a mistyped ID: they are for the search window.
        emit searchRequested(typed);
        return;
    case BoxAction::Refused:
        AfxMessageBox(QStringLiteral("VideoID / URLの形式に誤りがあります。"), window());
        return;
    }
}

void CControlDlg::LoadFound(const QString &id, const QString &title) {
    if (id.isEmpty() || LongCommand::Running()) return;
    m_strInput = id;
    UpdateData(false);
    loadId(id, id, title.isEmpty() ? QString() : TitleAsLoadKeepsIt(title));
}

void CControlDlg::loadId(const QString &id, const QString &typed, const QString &knownTitle) {
    m_prepared.LoadStarting(id);
    // The movie's own first question goes beside the title lookup, not after it: the one the
    // prepared Load asked, while fresh, else now. Asked once either way.
    MovieQuestion movie = m_prepared.TakeMovie(id);
    if (movie.url.isEmpty()) movie = m_playerDlg.PrepareVideo(id);
    QString text;
    QByteArray problem;
    int result = 0;
    {
        // Held for the lookup and the movie's answer only: while a box waits, the other commands
        // work as at any other idle time.
        LongCommand command;
        if (knownTitle.isEmpty()) result = fetchWhileWindowsLive(id, &text, &m_prepared, &problem);
        // The movie's answer is most often in by now; a moment more for it lets the engine hand
        // the movie over before this Load writes its files, so it opens while they are written
        // (a list's entry, which looks nothing up, too). It cannot open before its answer either way.
        if (result == 0 && !LongCommand::Abandoned()) waitForMovieAnswer(movie, kMovieAnswerWaitMs);
        // The program is closing: the Load ends here, without a box nobody is left to answer.
        if (LongCommand::Abandoned()) return movie.Abandon();
    }
    if (result != 0) {
        movie.Abandon();
        // The Player says why, where the service told us, until the next video.
        if (const QString why = LoadProblemText(problem); !why.isEmpty()) m_playerDlg.ShowProblem(why);
        if (ResolverNeedsUpdate(problem)) emit resolverNeedsUpdate();
        if (SignInMayHelp(problem)) emit signInMayHelp();
        AfxMessageBox(QStringLiteral("Vidoeデータが取得できません。"), window());
        return;
    }
    const QString title = knownTitle.isEmpty() ? ExtractTitle(text) : knownTitle;
    playAndKeepPlace(id, movie);
    // Text typed into the box while the lookup ran is the user's next input: it stays.
    const bool retyped = Item<QLineEdit>(IDC_VIDEOID)->text() != typed;
    m_strInput = id;
    const bool changed = setCurrentId(id);
    if (!retyped) UpdateData(false);
    // The files last: a box about a failed save lets other commands run, and they find this
    // Load complete.
    m_historyDlg.AddHistoryItem(HistoryItem{id, title});
    if (changed) saveSettingsAsYouGo();
}

MovieEngine *CControlDlg::Engine() const { return m_playerDlg.Engine(); }

void CControlDlg::LoadText(const QString &text) {
    if (text.isEmpty() || LongCommand::Running()) return;
    m_strInput = text;
    UpdateData(false);
    OnLoad();
}

void CControlDlg::OnHistory() {
    // Already shown, perhaps behind the Player: bring it to the front with the focus.
    m_historyDlg.BringToFront();
}

void CControlDlg::PlayFromHistory(HistoryItem item) {
    playAndKeepPlace(item.VideoID);
    m_strInput = item.VideoID;
    const bool changed = setCurrentId(item.VideoID);
    UpdateData(false);
    if (changed) saveSettingsAsYouGo();
}

void CControlDlg::playAndKeepPlace(const QString &id, const MovieQuestion &ahead) {
    // The movie first, the saving after: the old movie's place is still in the engine's state
    // until the event loop runs again, and the new one opens while the files are written.
    m_playerDlg.PlayVideo(id, ahead);
    if (m_resume) m_resume->Starting(id);
    if (m_keeping) m_keeping->Playing(id);
}

int CControlDlg::LookupTitle(const QString &videoId, QString *title) {
    LongCommand command;
    QString text;
    const int result = fetchWhileWindowsLive(videoId, &text);
    if (result == 0) *title = ExtractTitle(text);
    return result;
}

void CControlDlg::KeepFromHistory(const HistoryItem &item) { KeepVideo(item.VideoID); }

void CControlDlg::KeepVideo(const QString &id) {
    if (m_keeping) m_keeping->Keep(id);
}

bool CControlDlg::DestroyWindow() {
    m_prepared.Shutdown();
    if (m_keeping) m_keeping->Shutdown();
    if (m_resume) m_resume->Flush();
    m_historyDlg.DestroyWindow();
    m_playerDlg.DestroyWindow();
    SaveSettings();
    return DialogWindow::DestroyWindow();
}
