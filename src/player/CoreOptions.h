#pragma once
// The options libmpv's core starts with: nothing of the user's own mpv set-up, the picture
// handed to our renderer, and a bounded read-ahead.
#include <QByteArray>
#include <QList>
#include <QPair>

struct MovieSettings;

// The read-ahead, as mpv options: what rides out a stall (12 MiB: 16 s of a 6 Mbit/s HD stream,
// the 30 s cap at lower rates) and a few seconds behind for a step back, and no more: by default
// mpv buffers up to 150 MiB ahead and 50 MiB behind, so a long stream sat in memory whole. The
// bench reads this one line to give mpv the same.
QList<QPair<QByteArray, QByteArray>> ReadAheadOptions();

// libavcodec's decoding threads for a process that may run on `cores` cores: mpv's own choice
// (one a core and one more, a single one on one core) up to kMaxDecoderThreads. Each frame
// thread holds a decoding context and frames of its own (some 4 MiB at 720p), so without the
// cap the memory grew with the machine's cores, 16 threads on a 15-core machine.
inline constexpr int kMaxDecoderThreads = 4;
int DecoderThreads(int cores);

struct CoreStart {
    bool paused = false;
    bool loop = true;
    int volume = 100;
    bool mute = false;
    bool noSound = false;  // no audio output at all (tests, a display without one)
};

// Every option, in the order the core is to be given them.
QList<QPair<QByteArray, QByteArray>> CoreOptions(const MovieSettings &settings, const CoreStart &start);
