/*
 * Starts an Xvfb server, reads the display number it picks and points this process's DISPLAY at it
 * until the object is destroyed. m_name is set only once a number has come, so it also tells the
 * destructor whether DISPLAY was changed and must be put back.
 */
#include "support/PrivateDisplay.h"

#include <QDeadlineTimer>

PrivateDisplay::PrivateDisplay() : m_previous(qgetenv("DISPLAY")) {
    // Xvfb writes the display number it chose to the given descriptor once it accepts clients.
    m_xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                          QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                                          QStringLiteral("tcp")});
    if (!m_xvfb.waitForStarted()) {
        m_error = QStringLiteral("Xvfb did not start: ") + m_xvfb.errorString();
        return;
    }
    QDeadlineTimer deadline(20000);
    while (!m_xvfb.canReadLine() && !deadline.hasExpired() && m_xvfb.state() == QProcess::Running)
        m_xvfb.waitForReadyRead(200);
    const QString number = QString::fromLatin1(m_xvfb.readLine()).trimmed();
    // A time-out or an early exit of the server leaves the number empty, and DISPLAY is then not
    // touched.
    if (number.isEmpty()) {
        m_error = QStringLiteral("Xvfb gave no display: ") + QString::fromLocal8Bit(m_xvfb.readAllStandardError());
        return;
    }
    m_name = QStringLiteral(":") + number;
    qputenv("DISPLAY", m_name.toLatin1());
}

PrivateDisplay::~PrivateDisplay() {
    if (!m_name.isEmpty()) qputenv("DISPLAY", m_previous);
    end();
}

void PrivateDisplay::end() {
    // The destructor comes here again after a test has ended the server itself.
    if (m_xvfb.state() == QProcess::NotRunning) return;
    m_xvfb.terminate();
    if (!m_xvfb.waitForFinished(10000)) m_xvfb.kill();
    m_xvfb.waitForFinished(5000);
}
