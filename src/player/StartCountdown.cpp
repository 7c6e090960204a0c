#include "player/StartCountdown.h"

#include <QDateTime>

#include <algorithm>

StartCountdown::StartCountdown(QObject *parent) : QObject(parent) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        const qint64 left = m_startsAt - QDateTime::currentMSecsSinceEpoch();
        if (left <= 0) return emit due();
        emit tick(left);
        // Wake at the next whole second of the count, or at the start itself.
        m_timer.start(int(std::min<qint64>(left, (left - 1) % 1000 + 1)));
    });
}

void StartCountdown::Start(qint64 startsAt) {
    m_startsAt = startsAt;
    m_timer.start(0);
}
