#include "player/CoreOptions.h"

#include <QColor>
#include <QThread>
#include <algorithm>

#include "player/InitialProperties.h"

QList<QPair<QByteArray, QByteArray>> ReadAheadOptions() {
    return {{"cache", "yes"}, {"cache-secs", "30"}, {"demuxer-max-bytes", "12MiB"}, {"demuxer-max-back-bytes", "4MiB"}};
}

int DecoderThreads(int cores) {
    const int wanted = cores > 1 ? cores + 1 : 1;
    return std::min(wanted, kMaxDecoderThreads);
}

namespace {
using Option = QPair<QByteArray, QByteArray>;
}  // namespace

QList<QPair<QByteArray, QByteArray>> CoreOptions(const MovieSettings &settings, const CoreStart &start) {
    QList<QPair<QByteArray, QByteArray>> o{
        // Nothing from the user's mpv set-up: no config, scripts, key bindings or OSC.
        {"config", "no"},
        {"load-scripts", "no"},
        {"ytdl", "no"},
        {"osc", "no"},
        {"load-stats-overlay", "no"},
        {"load-osd-console", "no"},
        {"load-auto-profiles", "no"},
        {"input-default-bindings", "no"},
        {"input-vo-keyboard", "no"},
        {"terminal", "no"},
        {"vo", "libmpv"},
        {"hwdec", "no"},
        {"gpu-hwdec-interop", "no"},
        {"idle", "yes"},
        // Captions only as the program gives them, never files found beside the movie.
        {"sub-auto", "no"},
    };
    if (start.noSound) o.append(Option("ao", "null"));
    o.append(ReadAheadOptions());
    // The cores this process may use (its affinity), as libavcodec would count them.
    o.append(Option("vd-lavc-threads", QByteArray::number(DecoderThreads(QThread::idealThreadCount()))));
    // Hand a frame over when it is due, not up to 50 ms early: an early frame makes the render
    // call on the GUI thread block until it is due, and a load then waits for the GUI thread.
    o.append(Option("video-timing-offset", "0"));
    o.append(Option("keepaspect", settings.keepAspect ? "yes" : "no"));
    o.append(Option("background", settings.background.name(QColor::HexRgb).toLatin1()));
    if (start.loop) o.append(Option("loop-file", "inf"));
    else o.append(Option("keep-open", "yes"));
    // The end is no pause: mpv pauses a movie kept open at its end, and that pause would hold
    // the next movie loaded after it (a queue's next one) before its first frame.
    o.append(Option("keep-open-pause", "no"));
    o.append(Option("pause", start.paused ? "yes" : "no"));
    // Faster or slower, voices keep their pitch (mpv's tempo filter).
    o.append(Option("audio-pitch-correction", "yes"));
    o.append(Option("volume-max", "100"));
    o.append(Option("volume", QByteArray::number(start.volume)));
    o.append(Option("mute", start.mute ? "yes" : "no"));
    return o;
}
