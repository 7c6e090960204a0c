#pragma once
// The core on libmpv: the library opened, one core made, its wakes, its events folded into one
// State() and one LoadPhase, the commands the Player gives it, and why a movie failed. What to
// load and when is the load room's (MovieEngine); the picture is the renderer's (MovieRenderer).
#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <initializer_list>

#include "player/InitialProperties.h"

struct mpv_handle;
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
// for it; only the last waiting load is played. Whether it is paused is State()'s, apart.
enum class LoadPhase {
    Idle,            // nothing asked for, or the engine is missing
    WaitingForCore,  // asked for before the core or its renderer existed
    Loading,         // handed to the core, not open yet
    Open,            // open, and not at its end
    Failed,          // could not be opened or broke off; ErrorText() says why
    Ended,           // stopped at its end (not looping)
};

class MovieCore : public QObject {
    Q_OBJECT
public:
    explicit MovieCore(const MovieSettings &settings, QObject *parent = nullptr);
    // The renderer must be gone already: its render context goes before the core.
    ~MovieCore() override;

    // Opens libmpv on a pool thread, then creates the core on this thread and emits
    // coreReady. Once only; without libmpv the engine stays without a core.
    void Start();
    bool HasCore() const { return m_mpv != nullptr; }
    bool HasRenderer() const { return m_hasRenderer; }
    bool Missing() const { return m_missing; }

    // For the renderer: the core's handle and the library's table, null before coreReady.
    mpv_handle *Handle() const { return m_mpv; }
    const MpvApi *Api() const { return m_api; }
    // The renderer's render context exists (frames: each wake asks takeFrame whether a new
    // frame came), or is gone (takeFrame empty).
    void AttachRenderer(std::function<bool()> takeFrame);
    // From any thread (mpv's render thread): a frame may wait; it comes with the next wake.
    void WakeForFrame();
    // The renderer could not be made: libmpv's code.
    void RendererFailed(int code);

    // Volume and mute before the core exists become its start values; after, commands.
    void SetSound(const SoundLevel &level);

    // Commands from the Player's controls, keys and the desktop; nothing without a core.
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
    // On: the movie now and those loaded after it are not looped, whatever SetLooping holds, so
    // their end is reported (LoadPhase::Ended) for whoever plays the next one; off: SetLooping's
    // loop again. State().loop stays the viewer's choice either way.
    void SetPlayThrough(bool on);
    bool PlayThrough() const { return m_through; }
    // Kept across loads until the program closes. False, changing nothing, outside
    // kMinSpeed..kMaxSpeed (or not a number).
    bool SetSpeed(double speed);
    // One step of kSpeeds up (direction > 0) or down from the speed now, held at the ends.
    void StepSpeed(int direction);

    const MovieSettings &Settings() const { return m_settings; }
    const PlaybackState &State() const { return m_state; }
    LoadPhase Phase() const { return m_phase; }
    // The answers every part of the program takes from the phase, so none keeps its own:
    // the last loaded movie opened, and its picture can be drawn (at its end its last frame
    // stays);
    bool HasVideo() const { return m_phase == LoadPhase::Open || m_phase == LoadPhase::Ended; }
    // and it plays now: open, not at its end, not paused (the screen saver, MPRIS, assistive tools).
    bool Playing() const { return m_phase == LoadPhase::Open && !m_state.paused; }
    // The last URL given to LoadMovie (while waiting, the one that will play).
    QString RequestedUrl() const { return m_requestedUrl; }
    QString PlayingPath() const { return m_path; }
    // Why the movie failed, in the user's words; ErrorDetail in libmpv's (for logs and tests).
    QString ErrorText() const { return m_errorText; }
    QString ErrorDetail() const;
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

protected:
    // The load room's hooks: the renderer arrived; the last load opened (after the news).
    virtual void rendererArrived() {}
    virtual void opened() {}

    // Hands url to the core at once, in one command that carries the options the movie
    // plays with: the core applies them as it opens the file and sets them back at its end,
    // so no load inherits another's. Each option is a list of one file (or none) or text.
    struct LoadProperty {
        const char *name;
        QString value;
        bool fileList;
    };
    void loadFile(const QString &url, std::initializer_list<LoadProperty> properties);
    // Writes a property without waiting for the core.
    void setText(const char *name, const char *value);
    void command(std::initializer_list<const char *> args);
    void setPhase(LoadPhase phase);
    // reason: libmpv's words; shown: the user's (FailureText).
    void showError(const QString &reason, const QString &shown);
    void clearError();

    MovieSettings m_settings;
    LoadPhase m_phase = LoadPhase::Idle;  // changed only by setPhase
    QString m_requestedUrl;
    PlaybackState m_state;

private slots:
    void serviceCore();

private:
    static void onWakeup(void *self);
    void queueService();
    void drainEvents();
    void deliverFrame();
    void createCore();
    void observe();
    void handleEvent(const mpv_event &e);
    void propertyChanged(quint64 id, const void *property);
    void reply(const mpv_event &e);
    // The load broke off while it played: show why and stop, so no loop opens it again.
    void failPlaying(const QString &reason);

    // loop-file and keep-open as the viewer's loop and the play-through make them.
    void applyLoop();

    SoundLevel m_startSound;
    bool m_loopWish = true;    // the viewer's ループ再生
    bool m_through = false;    // SetPlayThrough
    const MpvApi *m_api = nullptr;  // set with m_mpv
    mpv_handle *m_mpv = nullptr;
    bool m_hasRenderer = false;
    std::function<bool()> m_takeFrame;
    bool m_armed = false;      // Start has run
    bool m_missing = false;    // libmpv is missing or would not start
    QFuture<void> m_libraryLoad;

    qint64 m_entryId = -1;     // playlist entry of the last load, -1 when unknown
    qint64 m_currentEntry = -1;
    quint64 m_handOver = 0;    // counts hand-overs, so a late reply of an older one is dropped
    bool m_loadReplyDue = false;  // loadfile sent, its entry not known yet
    // One queued call at a time, however often mpv's threads call back; it takes whatever is
    // pending by then.
    std::atomic_bool m_serviceQueued{false};
    std::atomic_bool m_eventsPending{false};
    std::atomic_bool m_framePending{false};
    QString m_path;
    QString m_errorText;       // the user's words for why (Japanese)
    QString m_errorReason;     // libmpv's reason, without the log lines
    QStringList m_complaints;  // the last log warnings of the current load
};
