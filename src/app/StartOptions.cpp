/*
 * Turns the argument list into one StartOptions value and answers the outcomes that end the
 * process before a window opens. ParseStartOptions makes a single pass from left to right, and the
 * first fault, help or version request ends it with a fresh result that drops what was gathered so
 * far. ReportStartOptions then prints that outcome and gives its exit code, or -1 when the program
 * should go on.
 */
#include "app/StartOptions.h"

#include <cstdio>

#include "res/ProgramIds.h"

namespace {
// Qt's platform options, which QApplication takes out of the arguments itself.
const QStringList kQtOptionsWithValue = {
    QStringLiteral("-platform"), QStringLiteral("-platformpluginpath"), QStringLiteral("-platformtheme"),
    QStringLiteral("-display"), QStringLiteral("-style"), QStringLiteral("-stylesheet"),
    QStringLiteral("-session"), QStringLiteral("-name"), QStringLiteral("-title"),
    QStringLiteral("-qwindowgeometry"), QStringLiteral("-qwindowicon"), QStringLiteral("-qwindowtitle")};
// These stand alone: the parser steps over the flag only, so the next argument is still read as
// usual.
const QStringList kQtFlags = {QStringLiteral("-reverse"), QStringLiteral("-nograb"), QStringLiteral("-dograb"),
                              QStringLiteral("-sync"), QStringLiteral("-widgetcount")};
const QString kDebugSwitch = QStringLiteral("-Q472");

// Only action and error are filled in; target and programPath stay empty and debugSwitches stays
// 0.
StartOptions failure(const QString &why) {
    StartOptions o;
    o.action = StartOptions::Error;
    o.error = why;
    return o;
}
}  // namespace

StartOptions ParseStartOptions(const QStringList &args) {
    StartOptions o;
    o.programPath = args.value(0);
    // Counted over the whole list, apart from the loop below, so a "-Q472" after "--" or in the
    // place of a Qt option's value counts too.
    o.debugSwitches = CountDebugSwitches(args);
    bool optionsEnded = false;
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        // A lone "-" is taken as a target, not an option. A target that begins with '-' needs "--"
        // before it: "-- -abc" loads "-abc".
        const bool option = !optionsEnded && a.startsWith(QLatin1Char('-')) && a.size() > 1;
        if (!option) {
            if (!o.target.isEmpty())
                return failure(QStringLiteral("only one video ID or URL may be given, not \"%1\" as well").arg(a));
            o.target = a;
            continue;
        }
        if (a == QLatin1String("--")) {
            optionsEnded = true;
        } else if (a == kDebugSwitch || kQtFlags.contains(a)) {
            // the debug switch is read at start-up; Qt's flags are Qt's
        } else if (kQtOptionsWithValue.contains(a)) {
            // Steps over the value so it is not taken for the target: in "-platform offscreen abc"
            // the target is "abc". The value is not looked at, even if it begins with '-'.
            if (++i >= args.size()) return failure(QStringLiteral("option %1 needs a value").arg(a));
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            // The order decides: "--help --bogus" prints the help, while "--bogus --help" is an
            // error.
            return StartOptions{StartOptions::Help, {}, {}};
        } else if (a == QLatin1String("--version")) {
            return StartOptions{StartOptions::Version, {}, {}};
        } else {
            return failure(QStringLiteral("unknown option \"%1\"").arg(a));
        }
    }
    return o;
}

StartOptions ParseStartOptions(int argc, char **argv) {
    QStringList args;
    for (int i = 0; i < argc; ++i) args.append(QString::fromLocal8Bit(argv[i]));
    return ParseStartOptions(args);
}

int CountDebugSwitches(const QStringList &args) {
    int n = 0;
    for (const QString &a : args)
        if (a == kDebugSwitch) ++n;
    return n;
}

QString UsageText() {
    return QStringLiteral(
        "Usage: zembrin [-Q472] [ID or URL]\n"
        "Plays a video by its ID or watch-page URL and keeps a play history.\n"
        "\n"
        "  ID or URL   load it once the windows are up, as if typed and Load pressed;\n"
        "              when %1 already runs, it loads it there instead\n"
        "  -Q472       debug mode: start-up lines and diagnostics on the terminal\n"
        "  --help      print this help and exit\n"
        "  --version   print the version and exit\n").arg(ProgramName());
}

int ReportStartOptions(const StartOptions &options) {
    switch (options.action) {
    case StartOptions::Help:
        std::fputs(UsageText().toLocal8Bit().constData(), stdout);
        return 0;
    case StartOptions::Version:
        std::printf("%s %d.%d.%d.%d\n", ProgramName().toLocal8Bit().constData(), ZEMBRIN_VERSION_MAJOR,
                    ZEMBRIN_VERSION_MINOR, ZEMBRIN_VERSION_PATCH, ZEMBRIN_VERSION_TWEAK);
        return 0;
    case StartOptions::Error:
        std::fprintf(stderr, "zembrin: %s\nTry 'zembrin --help' for more information.\n",
                     options.error.toLocal8Bit().constData());
        return 2;
    case StartOptions::Run:
        break;
    }
    return -1;
}

QByteArray NoDisplayLine() {
    const auto state = [](const char *name) {
        // An unset variable and an empty one both read as "not set".
        const QByteArray value = qgetenv(name);
        return QByteArray(name) + (value.isEmpty() ? QByteArray(" not set") : " \"" + value + '"');
    };
    return "zembrin: cannot open a display (" + state("DISPLAY") + ", " + state("WAYLAND_DISPLAY") +
           "); " + ProgramName().toUtf8() + " needs a desktop session";
}
