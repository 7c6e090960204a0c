#pragma once
// The set-up of the bridge's stream tests: a media host of the test's own
// (tests/service/media_site.py, logging every media request), a stand-in resolver that prints the
// live service's JSON for it, and a bridge-mode local service in front, made the program's
// origins; a Load through the real control panel and libmpv.
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "player/MovieEngine.h"
#include "player/PlayerDlg.h"
#include "player/Shockwaveflash1.h"
#include "support/LocalService.h"
#include "support/MediaSite.h"
#include "support/MessageBoxCatcher.h"
#include "support/PanelFixture.h"
#include "support/TestFiles.h"

// Runs ffmpeg quietly on args (the media the site serves); true when it succeeded.
inline bool ffmpeg(const QStringList &args) {
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")} + args);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Picture and sound apart, as the site serves a split video: dir/video.mp4 (a noisy 160x120
// picture at about 1 Mbit/s, no sound, so it fills several pieces) and dir/audio.m4a, each
// `seconds` long.
inline bool MakeApartMedia(const QString &dir, int seconds) {
    const QString length = QString::number(seconds);
    return ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                   QStringLiteral("testsrc=size=160x120:rate=25"), QStringLiteral("-t"), length,
                   QStringLiteral("-vf"), QStringLiteral("noise=alls=40:allf=t"), QStringLiteral("-c:v"),
                   QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                   QStringLiteral("-b:v"), QStringLiteral("1M"), QStringLiteral("-pix_fmt"),
                   QStringLiteral("yuv420p"), QStringLiteral("-an"), dir + QStringLiteral("/video.mp4")}) &&
           ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                   QStringLiteral("sine=frequency=440:sample_rate=44100"), QStringLiteral("-t"), length,
                   QStringLiteral("-vn"), QStringLiteral("-c:a"), QStringLiteral("aac"), dir + QStringLiteral("/audio.m4a")});
}

// The caption tracks the stand-in resolver names (ja and en made by people, asr-en generated,
// tr-ja and tr-fr translated) as dir/<name>.vtt, each one cue "<name> の字幕" for a minute.
inline bool WriteCaptionTracks(const QString &dir) {
    for (const char *name : {"ja", "en", "asr-en", "tr-ja", "tr-fr"})
        if (!writeFile(dir + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".vtt"),
                       "WEBVTT\n\n00:00:00.000 --> 00:01:00.000\n" + QByteArray(name) + " の字幕\n"))
            return false;
    return true;
}

// Failed requests to the media host per ID since bytes last came, before the bridge gives up:
// the five README promises. Typed here rather than read from Bridge.h, so that a change there
// shows as a broken promise instead of moving the tests along with it.
constexpr int kMaxFailures = 5;

struct BridgeOnSite {
    std::unique_ptr<MediaSite> site;
    std::unique_ptr<LocalService> bridge;
    QString resolver;  // the stand-in's path

    // The site on media (addresses good for life seconds, 0: for ever; mode and habits as
    // media_site.py takes them; extra: more options of the bridge), its stand-in resolver written into tools printing shape under
    // title, and the bridge on both. A failure is the test's: the caller returns when
    // QTest::currentTestFailed().
    void start(const QTemporaryDir &media, const QTemporaryDir &tools, const QString &title, int life,
               const QString &mode, const QString &shape, const QString &habits = {}, const QStringList &extra = {}) {
        site = std::make_unique<MediaSite>(media.path(), life, mode, habits);
        QVERIFY(site->port);
        const QString name = shape + mode + QString::number(life) + habits;
        resolver = MediaSite::writeResolver(tools.filePath(QStringLiteral("resolver%1").arg(qHash(name))),
                                                          site->origin(), shape, title);
        bridge = std::make_unique<LocalService>(
            LocalService::Bridge{site->origin() + QStringLiteral("/watch?v={id}"), resolver, extra});
        QVERIFY2(bridge->isRunning(), qPrintable(bridge->errorString()));
        bridge->useAsOrigins();
    }
    // Every media request the site saw, one a line, for a failure message.
    QString siteLog() const { return site->requests().join(QLatin1Char('\n')); }
    QString bridgeLog() const { return bridge->requestLines().join(QLatin1Char('\n')); }
};

// A Load through the control panel (the Player loops by default), its message boxes caught.
struct BridgedLoad {
    Panel panel;
    MessageBoxCatcher boxes;
    MovieEngine &engine;
    QElapsedTimer sinceLoad;

    BridgedLoad() : engine(panel.engine()) {}
    void load(const QString &id) {
        sinceLoad.start();
        panel.load(id);
    }
    // Loads id and waits until it plays past the first half second; false when it did not.
    bool loadAndPlay(const QString &id) {
        load(id);
        return QTest::qWaitFor([this] { return engine.Phase() == LoadPhase::Open && engine.State().timePos > 0.5; },
                               30000);
    }
    // The movie draws, is sent to its middle and plays on from there (landing within `within`
    // seconds of it), still playing: what every stream must do through the bridge.
    bool playsOnFromTheMiddle(double within) {
        QSignalSpy frames(&engine, &MovieEngine::frameReady);
        if (!frames.wait(10000)) return false;
        engine.SeekToFraction(0.5);
        const double half = engine.State().duration / 2;
        return QTest::qWaitFor([&] { return engine.State().timePos > half && engine.State().timePos < half + within; },
                               20000) &&
               QTest::qWaitFor([&] { return engine.State().timePos > half + 0.5; }, 20000) &&
               engine.Phase() == LoadPhase::Open;
    }
    // Pauses and waits until the addresses the Load's resolve got have died: life seconds
    // after the Load, and two more. False when it did not pause.
    bool pauseUntilExpired(int life) {
        engine.SetPaused(true);
        return QTest::qWaitFor([this] { return engine.State().paused; }, 10000) &&
               QTest::qWaitFor([this, life] { return sinceLoad.elapsed() > (life + 2) * 1000; }, 60000);
    }
    // Sent far past what was read ahead, and played on.
    void seekAndPlay(double fraction) {
        engine.SeekToFraction(fraction);
        engine.SetPaused(false);
    }
};
