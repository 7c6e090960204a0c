/*
 * Saves the current video's position into its history entry and seeks back to it when that video
 * is loaded again. Starting has to run before the new movie opens: it records the old video under
 * its own id, then switches m_id and clears m_loaded. While m_resumeAt waits, record does nothing,
 * so the first seconds of playback cannot overwrite the saved position.
 */
#include "video/ResumeKeeper.h"

#include <cmath>

#include "history/HistoryDlg.h"
#include "history/ResumePosition.h"
#include "player/MovieEngine.h"

ResumeKeeper::ResumeKeeper(MovieEngine &engine, CHistoryDlg &history, QObject *parent)
    : QObject(parent), m_engine(engine), m_history(history) {
    connect(&engine, &MovieEngine::stateChanged, this, &ResumeKeeper::onStateChanged);
    connect(&engine, &MovieEngine::timePosChanged, this, &ResumeKeeper::onTimePos);
    connect(&engine, &MovieEngine::movieStarted, this, [this] {
        m_loaded = true;
        tryResume();
    });
}

void ResumeKeeper::Starting(const QString &videoId) {
    record();
    m_id = videoId;
    m_loaded = false;
    m_resumeAt = m_history.PositionOf(videoId);
    m_sinceSave.start();
}

void ResumeKeeper::Flush() { record(); }

void ResumeKeeper::tryResume() {
    // The rule needs the length, which may come before or after the open.
    const double duration = m_engine.State().duration;
    if (m_resumeAt < 0 || !m_loaded || !(duration > 0)) return;
    const int start = ResumeStart(m_resumeAt, duration);
    // Cleared before the seek, so a state change that follows cannot seek a second time.
    m_resumeAt = -1;
    if (start > 0) m_engine.SeekTo(start);
}

void ResumeKeeper::onStateChanged() {
    tryResume();
    const bool paused = m_engine.State().paused;
    if (paused && !m_wasPaused) record();
    m_wasPaused = paused;
}

void ResumeKeeper::onTimePos(double) {
    if (m_sinceSave.isValid() && m_sinceSave.elapsed() < SaveIntervalMs) return;
    if (m_engine.State().paused) return;
    record();
}

void ResumeKeeper::record() {
    // Nothing is known before the movie opens, nor before its resume seek was given.
    const double t = m_engine.State().timePos;
    // The negated test refuses a NaN time as well as a negative one.
    if (m_id.isEmpty() || !m_loaded || m_resumeAt >= 0 || !(t >= 0)) return;
    m_sinceSave.start();
    // Rounded down to whole seconds: 83.9 is kept as 83.
    m_history.SetPosition(m_id, int(std::floor(t)));
}
