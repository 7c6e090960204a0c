#pragma once
#include <QFuture>
// The movie control: libmpv drawn through its render API inside an OpenGL widget.
#include <QOpenGLWidget>
#include <QString>
#include <QStringList>
#include <atomic>

#include "player/InitialProperties.h"

struct mpv_handle;
struct mpv_render_context;
struct mpv_event;
struct MpvApi;

class CShockwaveflash1 : public QOpenGLWidget {
    Q_OBJECT
public:
    explicit CShockwaveflash1(const MovieSettings &settings = MovieSettings(), QWidget *parent = nullptr);
    ~CShockwaveflash1() override;

    // Layer 0 replaces what plays with the movie at `url`. Other layers do not exist
    // here; without a control the call does nothing. The control (libmpv) starts just
    // after the widget is first shown; a load before that plays once it exists.
    void LoadMovie(int layer, const QString &url);

    // Read-only observations.
    bool HasControl() const { return m_mpv != nullptr; }  // false until started after the first show
    bool HasRenderer() const { return m_render != nullptr; }
    const MovieSettings &Settings() const { return m_settings; }
    QString RequestedUrl() const { return m_requestedUrl; }  // last URL given to LoadMovie
    QString PlayingPath() const { return m_path; }           // mpv's "path" of the open file
    bool PlaybackStarted() const { return m_started; }       // the last loaded movie opened
    double TimePos() const { return m_timePos; }              // seconds, -1 when unknown
    QString ErrorText() const { return m_errorText; }         // shown in the control, or empty
    QString PropertyText(const char *name) const;             // any mpv property, as text

signals:
    void timePosChanged(double seconds);
    void movieStarted(const QString &path);
    void movieFailed(const QString &reason);

protected:
    void showEvent(QShowEvent *e) override;
    void initializeGL() override;
    void paintGL() override;
    void contextMenuEvent(QContextMenuEvent *e) override;

private slots:
    void drainEvents();
    void frameReady();
    void releaseRenderer();
    void startEngine();

private:
    static void onWakeup(void *self);
    static void onUpdate(void *self);
    void createPlayer();
    void createRenderer();
    void handleEvent(const mpv_event &e);
    void startLoad(const QString &url);
    void showError(const QString &reason);
    void freeRenderer();
    void setFlag(const char *name, bool on);
    bool flag(const char *name) const;

    MovieSettings m_settings;
    const MpvApi *m_api = nullptr;  // set with m_mpv
    mpv_handle *m_mpv = nullptr;
    mpv_render_context *m_render = nullptr;
    bool m_engineArmed = false;  // the engine's start is queued or done
    QFuture<void> m_engineLoad;  // libmpv being opened on a pool thread
    bool m_noEngine = false;     // libmpv is missing or would not start
    QString m_pendingUrl;  // a load that waits for the engine or the render context
    bool m_hasPending = false;

    QString m_requestedUrl;
    qint64 m_entryId = -1;  // playlist entry of the last load, -1 when unknown
    qint64 m_currentEntry = -1;
    // One queued call at a time per kind, however often mpv's threads call back.
    std::atomic_bool m_drainQueued{false};
    std::atomic_bool m_frameQueued{false};
    bool m_haveVideo = false;
    bool m_started = false;
    QString m_path;
    double m_timePos = -1;
    QString m_errorText;
    QString m_errorReason;     // mpv's reason, without the log lines
    QStringList m_complaints; // the last log warnings of the current load
};
