// The core's commands from the Player's controls, keys and the desktop. Writes go without
// waiting: the core can hold this thread up to 200 ms while it opens a movie.
#include <QByteArray>
#include <cmath>

#include "player/MovieCore.h"
#include "player/MpvApi.h"

void MovieCore::SetPaused(bool paused) {
    if (!m_mpv) return;
    int v = paused ? 1 : 0;
    m_api->set_property_async(m_mpv, 0, "pause", MPV_FORMAT_FLAG, &v);
}

// Toggles and steps go to mpv as commands, in order: two presses in a row act twice even
// before the first change has come back.
void MovieCore::TogglePause() { command({"cycle", "pause"}); }
void MovieCore::ToggleMute() {
    if (!m_mpv) return SetMute(!m_state.mute);
    command({"cycle", "mute"});
}
void MovieCore::StepVolume(double by) {
    if (!m_mpv) return SetVolume(m_state.volume + by);
    const QByteArray step = QByteArray::number(by, 'f', 1);
    command({"add", "volume", step.constData()});
}

void MovieCore::SeekTo(double seconds, bool exact) {
    const QByteArray to = QByteArray::number(qMax(0.0, seconds), 'f', 3);
    command({"seek", to.constData(), exact ? "absolute+exact" : "absolute+keyframes"});
}

void MovieCore::SeekBy(double seconds) {
    const QByteArray by = QByteArray::number(seconds, 'f', 3);
    command({"seek", by.constData(), "relative+exact"});
}

void MovieCore::SeekToFraction(double fraction) {
    const QByteArray percent = QByteArray::number(qBound(0.0, fraction, 1.0) * 100, 'f', 3);
    command({"seek", percent.constData(), "absolute-percent+exact"});
}

void MovieCore::SetVolume(double volume) {
    double v = qBound(0.0, std::round(volume), 100.0);
    if (!m_mpv) {
        m_startSound.volume = int(v);
        m_state.volume = v;
        return;
    }
    m_api->set_property_async(m_mpv, 0, "volume", MPV_FORMAT_DOUBLE, &v);
}

void MovieCore::SetMute(bool mute) {
    if (!m_mpv) {
        m_startSound.mute = mute;
        m_state.mute = mute;
        return;
    }
    int v = mute ? 1 : 0;
    m_api->set_property_async(m_mpv, 0, "mute", MPV_FORMAT_FLAG, &v);
}

void MovieCore::SetLooping(bool loop) {
    m_loopWish = loop;
    applyLoop();
    // Played through, the core does not echo the choice: the menu's tick comes from here.
    if (m_through && m_state.loop != loop) {
        m_state.loop = loop;
        emit stateChanged();
    }
}

void MovieCore::SetPlayThrough(bool on) {
    if (m_through == on) return;
    m_through = on;
    applyLoop();
}

void MovieCore::applyLoop() {
    const bool loop = m_loopWish && !m_through;
    setText("loop-file", loop ? "inf" : "no");
    // Without looping, stay on the last frame rather than going blank.
    setText("keep-open", loop ? "no" : "yes");
}

bool MovieCore::SetSpeed(double speed) {
    if (!(speed >= kMinSpeed && speed <= kMaxSpeed)) return false;
    // Only we change it, and the core takes it at once: no need to hear it back.
    if (m_mpv && m_api->set_property_async(m_mpv, 0, "speed", MPV_FORMAT_DOUBLE, &speed) < 0) return false;
    if (m_state.speed != speed) {
        m_state.speed = speed;
        emit stateChanged();
    }
    return true;
}

void MovieCore::StepSpeed(int direction) {
    const double now = m_state.speed;
    double next = now;
    if (direction > 0) {
        for (double s : kSpeeds)
            if (s > now + 1e-6) {
                next = s;
                break;
            }
    } else if (direction < 0) {
        for (double s : kSpeeds)
            if (s < now - 1e-6) next = s;
    }
    SetSpeed(next);
}
