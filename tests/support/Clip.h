#pragma once
// Short test clips made with ffmpeg, and what a grab of them shows.
#include <QDeadlineTimer>
#include <QImage>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>

#include <functional>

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
    // A long clip on a busy machine takes minutes; the test's own time-out is the bound.
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Share of the image that is not the white background: text or picture.
inline double coverage(const QImage &img) {
    if (img.isNull()) return 0;
    qint64 other = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) ++other;
    return double(other) / (qint64(img.width()) * img.height());
}

// Share of the image that shows picture: neither the white background nor black, which is
// what an engine that draws nothing leaves. (MakeClip's pattern is itself about 12% black.)
inline double pictureShare(const QImage &img) {
    if (img.isNull()) return 0;
    qint64 picture = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            const int sum = qRed(p) + qGreen(p) + qBlue(p);
            if (sum > 3 * 12 && sum < 3 * 250) ++picture;
        }
    return double(picture) / (qint64(img.width()) * img.height());
}

// Grabs until two grabs, a moment apart, both show picture over at least `share` of their
// area and differ: frames that move, not a still one. False if that does not happen in time.
inline bool showsMovingPicture(const std::function<QImage()> &grab, double share, int timeoutMs = 15000) {
    QDeadlineTimer deadline(timeoutMs);
    QImage first;
    while (!deadline.hasExpired()) {
        const QImage now = grab();
        if (pictureShare(now) >= share) {
            if (first.isNull()) first = now;
            else if (now.size() == first.size() && now != first) return true;
        }
        QTest::qWait(100);
    }
    return false;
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
