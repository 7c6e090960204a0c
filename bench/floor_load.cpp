// Load-to-first-frame floor: the program's movie control, with the same initial properties,
// loading the movie URL directly (no title lookup, no history), timed from LoadMovie to
// its movieStarted signal. Usage: floor_load ID... (origins from ZEMBRIN_PLAYER_ORIGIN).
#include <QApplication>
#include <QFile>
#include <clocale>

#include "LoadTiming.h"
#include "player/InitialProperties.h"
#include "player/PlayerDlg.h"
#include "player/Shockwaveflash1.h"

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QFile f(QStringLiteral(":/player_init.bin"));
    MovieSettings settings;
    if (!f.open(QIODevice::ReadOnly) || !LoadMovieSettings(f.readAll(), kMovieControlId, settings).isEmpty())
        qFatal("no initial properties");

    MovieEngine engine(settings);
    CShockwaveflash1 flash(engine);
    flash.resize(qEnvironmentVariableIntValue("BENCH_PLAYER_W") > 0 ? qEnvironmentVariableIntValue("BENCH_PLAYER_W") : 400,
                 qEnvironmentVariableIntValue("BENCH_PLAYER_H") > 0 ? qEnvironmentVariableIntValue("BENCH_PLAYER_H") : 240);
    flash.show();
    if (!waitFor([&] { return engine.HasRenderer(); }, 10000)) qFatal("no render context");

    const QStringList ids = loadIds();
    for (int i = 0; i < ids.size(); ++i) {
        idle(300);
        qint64 t0 = 0;
        const qint64 t1 = stampOf(&flash, &CShockwaveflash1::movieStarted, 20000, [&] {
            t0 = monotonicNs();
            engine.LoadMovie(0, MovieUrl(ids[i]));
        });
        if (!t1) qFatal("load of %s failed: %s", qPrintable(ids[i]), qPrintable(engine.ErrorText()));
        if (i == 0) std::printf("WARMUP\n");
        else printLoad(ids[i], t1 - t0);
    }
    return 0;
}
