#pragma once
// The movie engine: one libmpv core, what it plays and how far it got, and the commands the
// Player gives it. No widget here: whoever draws hands in a GL context for the renderer.
#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>

#include "player/InitialProperties.h"
#include "player/SeparateSound.h"
#include "player/StartCountdown.h"

class QTimer;

struct mpv_handle;
struct mpv_render_context;
struct mpv_event;
struct MpvApi;

// Volume and mute as the Player keeps them between runs.
struct SoundLevel {
    int volume = 100;  // 0..100
    bool mute = false;
    bool operator==(const SoundLevel &) const = default;
};

// What the controls show, as last reported by the engine.
struct PlaybackState {
    double timePos = -1;      // seconds, -1 when unknown
    double duration = -1;     // seconds, -1 when unknown
    double bufferedEnd = -1;  // end of what is read ahead, seconds; -1 when unknown
    bool paused = false;
    bool loop = false;        // the movie starts again at its end
    double volume = 100;
    bool mute = false;
    double speed = 1;         // 1: as recorded
};

// The speeds a viewer picks from, slowest first; 1 is 標準. The sound keeps its pitch.
inline constexpr double kSpeeds[] = {0.25, 0.5, 0.75, 1, 1.25, 1.5, 1.75, 2};
inline constexpr double kMinSpeed = 0.25, kMaxSpeed = 2;

// Where the last load stands. A load given before the core (or its renderer) exists waits
// for it; only the last waiting load is played.
enum class LoadPhase {
    Idle,            // nothing asked for, or the engine is missing
    WaitingForCore,  // asked for before the core or its renderer existed
    Loading,         // handed to the core, not open yet
    Playing,         // open, and not at its end
    Failed,          // could not be opened or broke off; ErrorText() says why
    Ended,           // stopped at its end (not looping)
};

class MovieEngine : public QObject {
    Q_OBJECT
public:
    explicit MovieEngine(const MovieSettings &settings, QObject *parent = nullptr);
    ~MovieEngine() override;

    // Opens libmpv on a pool thread, then creates the core on this thread and emits
    // coreReady. Once only; without libmpv the engine stays without a core.
    void Start();
    bool HasCore() const { return m_mpv != nullptr; }
    bool HasRenderer() const { return m_render != nullptr; }
    bool Missing() const { return m_missing; }

    // Volume and mute before the core exists become its start values; after, commands.
    void SetSound(const SoundLevel &level);

    // The renderer lives in the caller's GL context, which must be current for these.
    // getProc resolves GL functions of that context.
    void CreateRenderer(void *(*getProc)(void *, const char *));
    void FreeRenderer();
    // Draws the current frame into framebuffer `fbo` of w x h pixels.
    void Render(int fbo, int w, int h);
    // Takes the waiting frame without drawing it (nobody sees the picture), so mpv's video
    // output is not kept waiting. The GL context must be current.
    void SkipFrame();
    // Whether mpv has a new frame to show since the last Render.
    bool FrameWaiting() const { return m_frameWaiting; }

    // Layer 0 replaces the movie; others do not exist. Before the core (or its renderer)
    // exists the URL waits and plays then; a later load replaces a waiting one.
    void LoadMovie(int layer, const QString &url);
    // The movie url is likely to be loaded soon: the question about its sound is asked now,
    // beside whatever else comes first (the title lookup), and a LoadMovie of the same url
    // within kAheadKeepMs takes the answer instead of asking again. A newer url replaces it.
    void AskAhead(const QString &url);

    // Commands from the Player's controls and keys; nothing without a core.
    void SetPaused(bool paused);
    void TogglePause();
    void SeekTo(double seconds, bool exact = true);
    void SeekBy(double seconds);
    void SeekToFraction(double fraction);  // 0..1 of the movie
    void SetVolume(double volume);         // held to 0..100
    void SetMute(bool mute);
    void ToggleMute();
    void StepVolume(double by);
    void SetLooping(bool loop);
    // Kept across loads until the program closes. False, changing nothing, outside
    // kMinSpeed..kMaxSpeed (or not a number).
    bool SetSpeed(double speed);
    // One step of kSpeeds up (direction > 0) or down from the speed now, held at the ends.
    void StepSpeed(int direction);
    // The picture's height cap of every load from now on (lines; 0: none, the server's own),
    // sent with an http(s) movie's URL (WithHeightCap). A movie open now is opened again where
    // it stands, paused if it was, with a fresh answer from its server: not a new load for
    // whoever follows loads (no movieFailed of the old one, the same RequestedUrl).
    void SetHeightCap(int cap);
    int HeightCap() const { return m_heightCap; }
    // The picture heights the current movie's server named, highest first; empty when unknown.
    const QList<int> &VideoHeights() const { return m_heights; }

    // Captions. The viewer's choice (from Zembrin.ini at start) picks the track of every load
    // among those the movie's server offers; a change takes effect at once.
    void SetCaptionChoice(const CaptionChoice &choice);
    // The viewer picks track index of Captions(), or -1 for オフ; the key C turns the last choice
    // on and off. Both announce captionChoiceChanged.
    void ChooseCaption(int index);
    void ToggleCaption();
    const CaptionChoice &CaptionChoiceNow() const { return m_captionChoice; }
    const QList<CaptionTrack> &Captions() const { return m_captions; }
    int CaptionInUse() const { return m_captionIndex; }  // index of Captions(), -1 for none

    const MovieSettings &Settings() const { return m_settings; }
    const PlaybackState &State() const { return m_state; }
    LoadPhase Phase() const { return m_phase; }
    // The answers every part of the program takes from the phase, so none keeps its own:
    // the last loaded movie opened, and its picture can be drawn (at its end its last frame
    // stays);
    bool HasVideo() const { return m_phase == LoadPhase::Playing || m_phase == LoadPhase::Ended; }
    // and it plays now: open, not at its end, not paused (the screen saver, MPRIS, assistive tools).
    bool Playing() const { return m_phase == LoadPhase::Playing && !m_state.paused; }
    // The last URL given to LoadMovie (while waiting, the one that will play).
    QString RequestedUrl() const { return m_requestedUrl; }
    // The address of the current load's sound when it is a stream of its own, else empty.
    QString SoundUrl() const { return m_soundUrl; }
    QString PlayingPath() const { return m_path; }
    // Why the movie failed, in the user's words; ErrorDetail in libmpv's (for logs and tests).
    QString ErrorText() const { return m_errorText; }
    QString ErrorDetail() const;
    // A line drawn over the picture: the countdown of a movie held back till its start time
    // ("再生まであと 4 秒"), or what SetNotice put there; empty when none.
    QString NoticeText() const { return m_notice; }
    // Shows text over the picture until the next load (why a Load failed).
    void ShowNotice(const QString &text) { setNotice(text); }
    // A property as the core has it now. A blocking read that can stall while the core waits
    // for a frame: for checks from outside, never for what the Player shows (that is State()).
    QString PropertyText(const char *name) const;

signals:
    void coreReady();                    // the core exists; create the renderer now
    void frameReady();                   // a new frame waits; coalesced, on this thread
    void timePosChanged(double seconds);
    void movieStarted(const QString &path);
    void movieFailed(const QString &reason);
    void playbackRestarted();            // playing again after a load or a seek
    void stateChanged();                 // anything in State() changed
    void soundChanged();                 // volume or mute changed
    void pictureChanged();               // the error text or whether there is a picture
    void phaseChanged(LoadPhase phase);
    void captionsChanged();              // the tracks offered or the one in use changed
    void captionChoiceChanged();         // the viewer chose other captions: worth keeping
    void heightCapChanged(int cap);       // SetHeightCap took a new cap

private slots:
    void serviceCore();

private:
    static void onWakeup(void *self);
    static void onUpdate(void *self);
    void queueService();
    void drainEvents();
    void deliverFrame();
    void createCore();
    void handleEvent(const mpv_event &e);
    void setPhase(LoadPhase phase);
    // reopen: the movie open now plays on until the new one is handed to the core, where it
    // starts at the place the old one had reached.
    void startLoad(const QString &url, bool reopen = false);
    // url as the core and its server get it: with the height cap when it is http(s).
    QString cappedUrl(const QString &url) const;
    // Hands url to the core, with the sound from soundUrl when it comes apart; once the
    // movie's start time has come, counting down till then.
    void loadWhenDue(const QString &url, const MovieAnswer &answer);
    void loadIntoCore(const QString &url, const QString &soundUrl);
    // Sets a list option of the core (audio-files, sub-files) to file alone, or to nothing.
    void setFileList(const char *property, const QString &file);
    void setNotice(const QString &text);
    // The captions of the load about to be handed to the core (set as every load's own list,
    // so none inherits the last one's), and a change while it plays.
    void loadCaptions();
    void setCaptionChoice(const CaptionChoice &choice, bool byViewer);
    void showCaption();
    // The load broke off while it played: show why and stop, so no loop opens it again.
    void failPlaying(const QString &reason);
    // reason: libmpv's words; shown: the user's (FailureText).
    void showError(const QString &reason, const QString &shown);
    void command(std::initializer_list<const char *> args);

    MovieSettings m_settings;
    SoundLevel m_startSound;
    const MpvApi *m_api = nullptr;  // set with m_mpv
    mpv_handle *m_mpv = nullptr;
    mpv_render_context *m_render = nullptr;
    bool m_armed = false;      // Start has run
    bool m_missing = false;    // libmpv is missing or would not start
    QFuture<void> m_libraryLoad;

    LoadPhase m_phase = LoadPhase::Idle;  // changed only by setPhase
    QString m_requestedUrl;
    qint64 m_entryId = -1;  // playlist entry of the last load, -1 when unknown
    quint64 m_loadSerial = 0;  // counts loads, so a late answer about the sound is dropped
    QString m_soundUrl;        // the current load's sound, when it comes apart
    int m_heightCap = 0;       // SetHeightCap's
    QList<int> m_heights;      // the current load's answer's heights
    bool m_keepPlace = false;  // the next hand-over to the core starts where the movie stands
    double m_keptAt = -1;      // where the movie opened again starts, -1 when it was not
    MovieQuestion m_asking;    // the current load's question, while under way
    MovieQuestion m_prepared;  // asked by AskAhead, not yet taken by a load
    StartCountdown m_countdown;     // while a load waits for its start time
    MovieAnswer m_waiting;          // what the waiting load opens with, and when
    QList<CaptionTrack> m_captions;  // offered for the current load
    CaptionChoice m_captionChoice;
    int m_captionIndex = -1;         // of m_captions, in use
    QString m_coreCaption;           // the track the core shows, or empty
    QString m_notice;               // drawn over the picture: the countdown, or why a Load failed
    qint64 m_currentEntry = -1;
    // One queued call at a time, however often mpv's threads call back; it takes whatever is
    // pending by then.
    std::atomic_bool m_serviceQueued{false};
    std::atomic_bool m_eventsPending{false};
    std::atomic_bool m_framePending{false};
    bool m_frameWaiting = false;
    QString m_path;
    PlaybackState m_state;
    QString m_errorText;       // the user's words for why (Japanese)
    QString m_errorReason;     // libmpv's reason, without the log lines
    QStringList m_complaints;  // the last log warnings of the current load
};
