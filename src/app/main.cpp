#include <QApplication>
#include <clocale>
#include <cstdlib>
#include <malloc.h>

#include "app/CommandLine.h"
#include "app/StartOptions.h"
#include "app/ZembrinApp.h"

int main(int argc, char **argv) {
    // glibc gives each thread that allocates an arena of its own (up to 8 per core), and what
    // one arena frees serves only its own threads. libmpv's worker thread opens the movie and
    // then its separate sound: the sound's lasting data came to lie above about 10 MiB the
    // opening had freed, so that arena could not shrink and held it for the whole movie. With
    // two arenas shared by all threads the demuxers and decoders reuse such space.
    // Set before any thread starts; a MALLOC_ARENA_MAX of the user's own wins.
    if (!std::getenv("MALLOC_ARENA_MAX")) mallopt(M_ARENA_MAX, 2);
    // Kept before Qt removes the options it knows.
    SetProcessArguments(argc, argv);
    // Help, version and a line we cannot read need no display.
    const StartOptions options = ParseStartOptions(ProcessArguments());
    if (const int code = ReportStartOptions(options); code >= 0) return code;
    SetStartTarget(options.target);
    QApplication app(argc, argv);
    // libmpv refuses to start under a locale whose decimal point is not '.'.
    std::setlocale(LC_NUMERIC, "C");
    theApp.InitInstance();
    return 0;
}
