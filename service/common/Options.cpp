/*
 * Turns the command line into Options and prints the usage text. ParseOptions first walks the
 * arguments, checking single values as it stores them, and only then checks how the options fit
 * together, so their order on the command line does not matter for those checks. Each refusal goes
 * through fail, which prints the reason and the usage to stderr and yields no options.
 */
#include "common/Options.h"

#include "common/ExitStatus.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Raw text, printed as it stands except for the @STALE@ marker, which PrintUsage fills in. The
// text must not contain a closing parenthesis followed directly by a double quote, as that would
// end the literal.
const char kUsage[] = R"(usage: zembrin-service --port N --catalog DIR [--mode MODE]
       zembrin-service --port N --bridge [--watch-url TEMPLATE] [--resolver PROGRAM] [--max-height LINES]
                       [--store DIR]
                       [--warm-uses N] [--warm-workers N]
       zembrin-service --check-resolver [--resolver PROGRAM]
       zembrin-service --help

Answers the video service's two routes on 127.0.0.1:N (0 picks a free port):
  GET /feeds/api/videos/<ID>   the video's feed entry (UTF-8 Atom, the title XML-escaped)
  GET /v/<ID>?...              the video itself
The first line of stdout is the port; after it comes one line per request:
  METHOD TARGET "USER-AGENT" STATUS[ sent=BYTES]
where sent= counts the body bytes of a streamed feed (modes slow, endless, status, reset).
Requests whose Host header is not this service's own address and port get 403.

Catalog mode serves a folder: <ID>.<ext> media files (mp4 webm mkv ogv mov flv avi swf m4v),
optional <ID>.title (the title, UTF-8; without one the title is the ID) and optional <ID>.feed
(served byte for byte as the feed). An ID is known when any of them exists; unknown IDs get 404.
The movie route takes Range requests. Captions: <ID>.<lang>.vtt files (WebVTT, at most 4 MiB)
are named in the movie HEAD's Zembrin-Captions header ("ja:made,en:made", in both modes; bridge
mode takes the resolver's subtitles and automatic_captions) and track n is answered at the
movie's address with zembrin-caption=n added. GET /watch?v=<ID> answers a watch page of the video (an
HTML5 <video> element and the title), for a resolver to read. MODE changes the feed route only:
  normal          the entry (the default)
  slow            the entry dripped one byte per second
  endless         200 with a chunked body that never ends
  status:<N>      status N with a 32 MiB body
  redirect        302 to /real/feeds/api/videos/<ID>, which answers normally
  redirect-loop   302 to the same path, for ever
  reset           declares the entry's length, sends half of it and closes the connection

Bridge mode answers both routes from the live video service. The feed route runs PROGRAM
(default yt-dlp from PATH; its cache in ${XDG_CACHE_HOME:-~/.cache}/zembrin/resolver and, from
release 2025.11.12 on, the JavaScript runtime found: deno 2.3+ beside it or on PATH, else node 22+)
on TEMPLATE with {id} replaced by the percent-encoded ID (default
https://www.youtube.com/watch?v={id}) and answers the title; the movie route relays the media
of that same resolve (kept for a few minutes; Range and the resolver's request headers passed
on). The resolver is asked for the best picture up to LINES lines (default 1080) plus the best
sound, else one format holding both, else HLS. When picture and sound come apart, the movie
route serves the picture and, with &zembrin-stream=audio added, the sound; a HEAD of the movie
route names the sound's address in a Zembrin-Audio header. An HLS answer (a live stream) is
served as its playlist, fetched by the bridge (4 MiB at most) with every address in it replaced
by the movie route with &zembrin-hls=TOKEN added (a token not handed out is 404), each relayed
in turn; the playlist must start with #EXTM3U and name only http and https addresses (else 502).
When the host refuses a media URL
(403, 404, 410) or cuts its answer short, the bridge resolves once more and goes on from the
byte it reached; after a failure it asks a media host at most once a second, and at most five
failed requests per ID and resolve (a HEAD of the movie route, as the program sends at each
Load, starts the count afresh). Each retry adds a log line:
  RETRY <ID, percent-encoded> <video|audio|hls> STATUS at=BYTE failures=N[ gave up]
where STATUS 0 is an answer cut short or a host that could not be reached. Statuses: 404 the video does not exist or cannot be played, 502 the resolver failed
or printed what was not expected (or the media host failed), 503 too many resolves at once,
504 the resolver ran past 25 s. Each resolve adds a log line:
  RESOLVE <ID, percent-encoded> STATUS MILLISECONDSms[ error=<the resolver's last error line>][ warm]
When PROGRAM is a Python script that imports yt_dlp, the bridge keeps up to four (--warm-workers) of its
interpreters running with yt_dlp loaded (warm_resolver.py, built in) and resolves through them
("warm"), each replaced after N resolves (--warm-uses, default 200) or 512 MiB; with none free, or
for any other PROGRAM, it runs PROGRAM once per resolve.

Both modes also answer a search by words (control characters dropped, at most 200 characters):
  GET /search?q=<words>   JSON {"results": [{"id", "title", "channel", "duration", "thumbnail"}]}
                          in order, at most 20, each with an 11-character ID; duration in
                          seconds (-1 unknown), thumbnail our own /thumb/<ID> or empty
  GET /thumb/<ID>         the picture of a result
Catalog mode finds the clips whose title holds every word (ASCII letters in either case), in ID
order; a picture is <ID>.jpg beside the clip. Bridge mode runs PROGRAM with --flat-playlist -J
-- "ytsearch20:<words>" (through a warm interpreter when one is free; the same limits and
statuses as a resolve; answers kept 10 minutes per query) and relays each result's picture from
the address the resolver named (http or https, an image of at most 256 KiB, else 502). Each
search adds a log line:
  SEARCH <words, percent-encoded> STATUS MILLISECONDSms results=N[ error=<why>][ warm]

Both modes answer a list's entries a page at a time (LISTID: 2 to 64 of A-Z a-z 0-9 - _):
  GET /list/<LISTID>?zembrin-start=S&zembrin-count=N   JSON {"total": n, "entries": [{"id",
                          "title", "duration", "reason"}], "read": n} from entry S (from 1,
                          default 1), at most N (default and most 100); total 0: an empty
                          list; reason empty, or private, deleted, unavailable; read: entries
                          of the list the page covered; 400 for a bad LISTID or page
Catalog mode reads <LISTID>.list: an ID a line, in order, with an optional reason after a blank
(private, deleted); an ID without a clip is unavailable; lines whose ID is not 11 characters of
the above are left out; the length is <ID>.length (whole seconds). 404 for no such file. Bridge
mode runs PROGRAM with --flat-playlist -J -I S:E -- <the list's page> (a mix, RD and the video
it grew from: that video's watch page with list=LISTID, its first 50 entries only), keeps a
page 10 minutes, and adds a log line:
  LIST <LISTID> STATUS MILLISECONDSms items=S:E entries=N[ error=<why>][ warm]

--check-resolver runs bridge mode's start-up check of PROGRAM and prints its version line: it
is missing, it does not run, or its release (the version's date) is old: @STALE@ days or more.
)";

void PrintUsage(std::FILE *out) {
    std::string usage = kUsage;
    // The marker is 7 characters long and has to stay in kUsage: if find came back with npos,
    // replace would throw std::out_of_range. Only the first one is replaced, so a second marker
    // would be printed as it is.
    usage.replace(usage.find("@STALE@"), 7, std::to_string(kStaleDays));
    usage += "\nExit statuses:\n";
    // Taken from the table in ExitStatus.h, so a status added there shows up here without a change
    // to kUsage.
    for (const ExitStatusText &e : kExitStatusTexts)
        usage += "  " + std::to_string(int(e.status)) + "  " + e.meaning + "\n";
    std::fputs(usage.c_str(), out);
}

namespace {
// Returns the empty optional itself, so a caller can refuse and leave in one statement.
std::optional<Options> fail(const std::string &why) {
    std::fprintf(stderr, "zembrin-service: %s\n", why.c_str());
    PrintUsage(stderr);
    return std::nullopt;
}

// Gives no mode for an unknown word. status is written only for a "status:" mode, and even when
// its number is then refused, so it means something only together with FeedMode::Status.
std::optional<FeedMode> parseMode(const std::string &mode, int &status) {
    if (mode == "normal") return FeedMode::Normal;
    if (mode == "slow") return FeedMode::Slow;
    if (mode == "endless") return FeedMode::Endless;
    if (mode == "redirect") return FeedMode::Redirect;
    if (mode == "redirect-loop") return FeedMode::RedirectLoop;
    if (mode == "reset") return FeedMode::Reset;
    if (mode.rfind("status:", 0) == 0) {
        // Skips the 7 characters of "status:". Text that is no number reads as 0 and fails the
        // range below: "status:404" gives 404, "status:abc" gives no mode.
        status = std::atoi(mode.c_str() + 7);
        if (status >= 100 && status <= 999) return FeedMode::Status;
    }
    return std::nullopt;
}
}  // namespace

std::optional<Options> ParseOptions(int argc, char **argv) {
    Options o;
    // Options cannot tell a default from the same value given by hand, so these remember what was
    // typed: "--mode normal" is still refused with --bridge, and "--resolver yt-dlp" with
    // --catalog. They are judged after the loop, since --bridge may come last.
    bool modeGiven = false, bridgeOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--bridge") {
            o.bridge = true;
            continue;
        }
        if (arg == "--help") {
            o.help = true;
            // Returns at once, so later arguments are not looked at and none of the checks after
            // the loop have run: a caller has to read help before it relies on any other field. An
            // argument refused earlier on the line still fails first.
            return o;
        }
        if (arg == "--check-resolver") {
            o.checkResolver = true;
            continue;
        }
        // The options without a value have all been handled above, so whatever gets here takes the
        // next argument, even one that starts with dashes. A new option without a value belongs
        // above this line.
        if (i + 1 >= argc) return fail("missing value after " + arg);
        const std::string value = argv[++i];
        if (arg == "--port") {
            char *end = nullptr;
            const long port = std::strtol(value.c_str(), &end, 10);
            // Trailing characters, an empty value and a number out of range all become -1, the
            // same as no port, and are refused after the loop. The check for empty is needed
            // because strtol reads "" as 0 with nothing left over, which would pass for a request
            // for a free port.
            o.port = (*end || value.empty() || port < 0 || port > 65535) ? -1 : int(port);
        } else if (arg == "--catalog") {
            o.catalogDir = value;
        } else if (arg == "--mode") {
            // A repeated option overwrites the earlier one, so the last --mode counts.
            const auto mode = parseMode(value, o.feedStatus);
            if (!mode) return fail("unknown mode " + value);
            o.feedMode = *mode;
            modeGiven = true;
        } else if (arg == "--watch-url") {
            o.watchUrl = value;
            bridgeOnly = true;
        } else if (arg == "--resolver") {
            o.resolver = value;
            bridgeOnly = true;
        } else if (arg == "--warm-uses") {
            o.warmUses = std::atoi(value.c_str());
            // atoi gives 0 for text that is no number, so this refuses "abc" as well as 0 and
            // negative counts.
            if (o.warmUses < 1) return fail("--warm-uses needs a count of at least 1");
            bridgeOnly = true;
        } else if (arg == "--warm-workers") {
            o.warmWorkers = std::atoi(value.c_str());
            if (o.warmWorkers < 1 || o.warmWorkers > 4) return fail("--warm-workers takes a count from 1 to 4");
            bridgeOnly = true;
        } else if (arg == "--store") {
            // An empty storeDir means that no videos are kept, so an empty value would switch the
            // store off without a word.
            if (value.empty()) return fail("--store takes a folder");
            o.storeDir = value;
            bridgeOnly = true;
        } else if (arg == "--max-height") {
            char *end = nullptr;
            const long lines = std::strtol(value.c_str(), &end, 10);
            // As with the port, *end catches "1080p" and the empty check catches "", though here
            // the value is refused on the spot with a message of its own.
            if (*end || value.empty() || lines < 100 || lines > 10000)
                return fail("--max-height takes a number of lines from 100 to 10000");
            o.maxHeight = int(lines);
            bridgeOnly = true;
        } else {
            return fail("unknown option " + arg);
        }
    }
    // Settled before the port and mode rules, which would otherwise refuse a check for having no
    // --port. bridgeOnly is not tested, as --resolver has to stay allowed: it names the program to
    // check.
    if (o.checkResolver) {
        if (o.port >= 0 || o.bridge || !o.catalogDir.empty() || modeGiven)
            return fail("--check-resolver takes no --port, --catalog, --bridge or --mode");
        return o;
    }
    // Catches both a port never given and one that could not be read; 0 passes, as it asks for a
    // free port.
    if (o.port < 0) return fail("--port N is needed (0 to 65535)");
    // True when both or neither are given: with --bridge and a folder it compares true with true,
    // with neither false with false. Exactly one gets past, so below here "not bridge" means
    // catalog mode. An empty --catalog value counts as not given.
    if (o.bridge == !o.catalogDir.empty())
        return fail("give either --catalog DIR or --bridge");
    if (o.bridge && modeGiven) return fail("--mode is for catalog mode");
    if (!o.bridge && bridgeOnly) return fail("--watch-url, --resolver, --max-height, --store, --warm-uses and --warm-workers are for bridge mode");
    // The default template meets both URL rules, so only a --watch-url can fail them.
    if (o.bridge && o.watchUrl.find("{id}") == std::string::npos)
        return fail("the watch URL needs {id} where the ID goes");
    if (o.bridge && o.watchUrl.rfind("http://", 0) != 0 && o.watchUrl.rfind("https://", 0) != 0)
        return fail("the watch URL must start with http:// or https://");
    return o;
}
