#pragma once
// Short test clips made with ffmpeg.
#include <QImage>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

// Writes a moving test pattern of `seconds` to `path`; true when ffmpeg made it. The
// pattern is dimmed so that no pixel is pure white, the player's background.
inline bool MakeClip(const QString &path, double seconds = 2, const QString &size = QStringLiteral("160x120")) {
    QProcess p;
    p.start(QStringLiteral("ffmpeg"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
             QStringLiteral("lavfi"), QStringLiteral("-i"),
             QStringLiteral("testsrc=size=%1:rate=25").arg(size), QStringLiteral("-t"),
             QString::number(seconds), QStringLiteral("-vf"),
             QStringLiteral("lutrgb=r=val*0.85:g=val*0.85:b=val*0.85"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), path});
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Share of the image that is not the white background.
inline double coverage(const QImage &img) {
    if (img.isNull()) return 0;
    qint64 other = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) ++other;
    return double(other) / (qint64(img.width()) * img.height());
}

// Whether playback times seen so far went past 1 s and then started again (a loop).
inline bool TimeWrapped(const QList<double> &times) {
    double peak = -1;
    for (double t : times) {
        if (peak > 1.0 && t < peak - 0.5) return true;
        peak = qMax(peak, t);
    }
    return false;
}
