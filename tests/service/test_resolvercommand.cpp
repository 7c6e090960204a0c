// The options a resolve gives the resolver: its cache folder, and the JavaScript runtime only to
// a release that takes one; the runtime found beside Zembrin's own resolver first.
#include <algorithm>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "resolver/Resolver.h"
#include "resolver/Search.h"
#include "resolver/Problem.h"
#include "resolver/ResolverCommand.h"
#include "common/Stop.h"

using Args = std::vector<std::string>;
// QTest columns and QFETCH carry values by meta-type, and a std::vector<std::string> is not known
// there until declared. The declaration has to stand outside any namespace and ahead of the first
// addColumn<Args>.
Q_DECLARE_METATYPE(Args)

class TestResolverCommand : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs these slots in the order declared, and calls the slot of the same name ending
    // in _data first to fill the table of rows. The order has an effect:
    // runtimeBesideTheResolverFirst changes PATH, and cacheFolder changes HOME and XDG_CACHE_HOME,
    // and neither puts them back. A test added below them that reads the environment must set what
    // it needs itself.
    void options_data();
    void options();
    void stale_data();
    void stale();
    void nodeMajor_data();
    void nodeMajor();
    void runtimeSupported_data();
    void runtimeSupported();
    void runtimeBesideTheResolverFirst();
    void commandCarriesTheOptions();
    void signInNamesTheBrowserOnly();
    void cacheFolder();
    void answerShapes_data();
    void answerShapes();
    void heightCap();
    void viewerCap_data();
    void viewerCap();
    void pictureHeights_data();
    void pictureHeights();
    void liveStreamIsHls();
    void hostTerms_data();
    void hostTerms();
    void problemClasses_data();
    void problemClasses();
    void problemOutputs_data();
    void problemOutputs();
    void availabilityClasses_data();
    void availabilityClasses();
};

void TestResolverCommand::stale_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("stale");
    // Seen at noon on 1 March 2025: 1 January is 59 days back, 31 December 60.
    QTest::newRow("59 days") << "2025.01.01" << false;
    // This row and the one above sit on either side of the limit. January's 31 days and February's
    // 28 make 59, which still passes; one day more is stale.
    QTest::newRow("60 days") << "2024.12.31" << true;
    // A fourth part of the version adds nothing to the age: this one is as old as 2024.12.31, and
    // the row below as old as 2025.01.01.
    QTest::newRow("60 days, a build of the day") << "2024.12.31.1" << true;
    QTest::newRow("59 days, a build of the day") << "2025.01.01.232" << false;
    // Month and day are read as numbers, so a release written without padding still has a date.
    QTest::newRow("years, no leading zeros") << "2023.3.4" << true;
    QTest::newRow("today") << "2025.03.01" << false;
    // Without a date there is no age to judge, and such a version counts as not stale.
    QTest::newRow("no date") << "nightly" << false;
}

// The time now is passed in, so the answers hold whatever day the test runs.
void TestResolverCommand::stale() {
    QFETCH(QString, version);
    QFETCH(bool, stale);
    std::tm noon{};
    // A std::tm counts years from 1900 and months from 0, so 125 and 2 stand for March 2025.
    noon.tm_year = 2025 - 1900;
    noon.tm_mon = 2;
    noon.tm_mday = 1;
    noon.tm_hour = 12;
    // With -1, mktime works out for itself whether daylight saving applies; a fixed 0 or 1 could
    // shift the hour in some time zones.
    noon.tm_isdst = -1;
    QCOMPARE(Stale(version.toStdString(), std::mktime(&noon)), stale);
}

// Two choices are covered here: the cache option, given in every row in one of its two forms, and
// the runtime option, given only when the release is new enough and a runtime was found. An option
// given to a release that does not know it would make the resolver stop with a usage error.
void TestResolverCommand::options_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("runtime");  // "name:path", or empty for none found
    QTest::addColumn<QString>("cache");
    QTest::addColumn<Args>("want");
    const JsRuntime none;
    QTest::newRow("Debian's, with a deno") << "2023.03.04" << "deno:/d/deno" << "/c" << Args{"--cache-dir", "/c"};
    // Together with the next row this fixes the first release that gets the runtime: 2025.11.11
    // does not, 2025.11.12 does.
    QTest::newRow("the day before") << "2025.11.11" << "deno:/d/deno" << "/c" << Args{"--cache-dir", "/c"};
    QTest::newRow("the first that takes it")
        << "2025.11.12" << "deno:/d/deno" << "/c" << Args{"--cache-dir", "/c", "--js-runtimes", "deno:/d/deno"};
    // The build number after the date does not hide it: this version counts as 2025.11.12. The
    // runtime's name is passed on as found, node here and deno elsewhere.
    QTest::newRow("a nightly") << "2025.11.12.232943" << "node:/n/node" << "/c"
                               << Args{"--cache-dir", "/c", "--js-runtimes", "node:/n/node"};
    // The date has to be compared as a whole, year before month before day. Here the day, 1, is
    // below the 12 of the first release, though the month is later.
    QTest::newRow("a later month") << "2025.12.01" << "deno:/d/deno" << "/c"
                                   << Args{"--cache-dir", "/c", "--js-runtimes", "deno:/d/deno"};
    // Likewise month 1 is below 11 and day 5 below 12, yet the later year settles it.
    QTest::newRow("a later year, earlier month") << "2026.01.05" << "deno:/d/deno" << "/c"
                                                 << Args{"--cache-dir", "/c", "--js-runtimes", "deno:/d/deno"};
    // A release that would take a runtime gets no --js-runtimes when none was found, rather than
    // the option with an empty value.
    QTest::newRow("no runtime found") << "2026.01.05" << "" << "/c" << Args{"--cache-dir", "/c"};
    // An empty cache folder turns into an explicit --no-cache-dir. Leaving the option out instead
    // would let the resolver fall back to its own default folder.
    QTest::newRow("no cache folder") << "2023.03.04" << "" << "" << Args{"--no-cache-dir"};
    // A version that is no date is treated like an old release: it gets no runtime option, even
    // with a runtime at hand.
    QTest::newRow("not a date") << "unknown" << "deno:/d/deno" << "/c" << Args{"--cache-dir", "/c"};
}

// The whole list is compared, so the order of the options counts as well as their presence.
void TestResolverCommand::options() {
    QFETCH(QString, version);
    QFETCH(QString, runtime);
    QFETCH(QString, cache);
    QFETCH(Args, want);
    JsRuntime found;
    // Only the first colon separates: "deno:/d/deno" gives the name "deno" and the path "/d/deno",
    // and a path with colons of its own would stay whole. An empty text leaves both fields empty,
    // which is how a runtime not found is told.
    if (!runtime.isEmpty()) found = {runtime.section(':', 0, 0).toStdString(), runtime.section(':', 1).toStdString()};
    QCOMPARE(ResolverOptions(version.toStdString(), found, cache.toStdString()), want);
}

// The answers are what node prints for --version, with or without the newline at its end. The
// leading v is required; without it, or with no answer at all, the major number is 0.
void TestResolverCommand::nodeMajor_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("major");
    QTest::newRow("Debian 12") << "v18.19.0\n" << 18;
    QTest::newRow("20") << "v20.11.1\n" << 20;
    QTest::newRow("22") << "v22.1.0" << 22;
    QTest::newRow("no v") << "20.1.0" << 0;
    QTest::newRow("empty") << "" << 0;
}

// Because 0 is below any release asked for, a caller that compares the number with a minimum
// refuses an unreadable answer without a check of its own.
void TestResolverCommand::nodeMajor() {
    QFETCH(QString, answer);
    QFETCH(int, major);
    QCOMPARE(NodeMajor(answer.toStdString()), major);
}

// The releases yt-dlp takes (its extractor/youtube/jsc/_builtin: deno 2.3.0, node 22.0.0), from
// each runtime's own answer to --version.
void TestResolverCommand::runtimeSupported_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("supported");
    // Deno's answer runs over several lines and names other versions too; only the number after
    // "deno" on the first line is the release. This row is the lowest that passes.
    QTest::newRow("deno 2.3.0") << "deno" << "deno 2.3.0 (stable, release, x86_64-unknown-linux-gnu)\nv8 13.5\n" << true;
    QTest::newRow("deno 2.5.6") << "deno" << "deno 2.5.6 (stable, release, x86_64-unknown-linux-gnu)\n" << true;
    // The parts compare as numbers from the left: minor 2 is below 3, so the patch number 12 no
    // longer matters.
    QTest::newRow("deno 2.2.12") << "deno" << "deno 2.2.12 (stable, release, x86_64-unknown-linux-gnu)\n" << false;
    // The major number goes first in the same way: 1 is below 2, whatever the 46 after it.
    QTest::newRow("deno 1.46.3") << "deno" << "deno 1.46.3 (stable, release, x86_64-unknown-linux-gnu)\n" << false;
    QTest::newRow("deno, no answer") << "deno" << "" << false;
    QTest::newRow("node 22") << "node" << "v22.0.0\n" << true;
    QTest::newRow("node 20") << "node" << "v20.20.2\n" << false;
    // The name decides how the answer is read. This text would pass for node, as two rows above,
    // but it is not how deno answers.
    QTest::newRow("node's answer from deno") << "deno" << "v22.0.0\n" << false;
}

// Name and answer go in as plain text, so no runtime has to be installed to run these rows.
void TestResolverCommand::runtimeSupported() {
    QFETCH(QString, name);
    QFETCH(QString, answer);
    QFETCH(bool, supported);
    QCOMPARE(RuntimeSupported(name.toStdString(), answer.toStdString()), supported);
}

// Shell scripts in a temporary folder stand in for the resolver and the runtime. The same lookup
// is then repeated as the script beside the resolver changes: a good release, one too old, and a
// good one that may not be executed.
void TestResolverCommand::runtimeBesideTheResolverFirst() {
    QTemporaryDir own;
    QVERIFY(own.isValid());
    const QString resolver = own.filePath("yt-dlp"), deno = own.filePath("deno");
    // Opening with WriteOnly empties the file first, so a second call replaces the script. A
    // QVERIFY that fails inside the lambda returns from the lambda alone: the failure is recorded,
    // but the test body goes on.
    const auto write = [](const QString &path, const QByteArray &body) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(body);
        f.close();
        QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    };
    write(resolver, "#!/bin/sh\n");
    // The script prints the oldest deno release that runtimeSupported accepts. It names /bin/sh by
    // its full path and uses the shell's own echo, so it still works once PATH leads nowhere.
    write(deno, "#!/bin/sh\necho 'deno 2.3.0 (stable, release, x86_64-unknown-linux-gnu)'\n");
    // Nothing on PATH could be taken instead.
    qputenv("PATH", "/nonexistent");
    // From here on the process has a PATH with no programs in it, so a runtime that turns up can
    // only come from the resolver's own folder.
    const JsRuntime found = FindJsRuntime(resolver.toStdString());
    QCOMPARE(QString::fromStdString(found.name), QString("deno"));
    QCOMPARE(QString::fromStdString(found.path), deno);
    // With no runtime in that folder and none on PATH, the result has an empty name; it is an
    // ordinary value, not an exception.
    QVERIFY(FindJsRuntime("/nonexistent/yt-dlp").name.empty());
    // A release older than the resolver takes does not count.
    write(deno, "#!/bin/sh\necho 'deno 2.2.12 (stable, release, x86_64-unknown-linux-gnu)'\n");
    // The path is the same as in the first lookup and only the script has changed, so an answer
    // remembered by path would fail here.
    QVERIFY(FindJsRuntime(resolver.toStdString()).name.empty());
    // The good release is put back first, so that the missing execute permission is the only
    // reason left for the next lookup to find nothing.
    write(deno, "#!/bin/sh\necho 'deno 2.3.0 (stable, release, x86_64-unknown-linux-gnu)'\n");
    // A deno that is not executable beside it does not count.
    QVERIFY(QFile::setPermissions(deno, QFile::ReadOwner));
    QVERIFY(FindJsRuntime(resolver.toStdString()).name.empty());
}

// The options worked out beforehand, as ResolverOptions makes them, must reach the command line
// unchanged and in one run, between --ignore-config and --no-playlist.
void TestResolverCommand::commandCarriesTheOptions() {
    Stop stop;
    const Resolver resolver("/r/yt-dlp", "https://x/watch?v={id}", {"--cache-dir", "/c", "--js-runtimes", "deno:/d"},
                            stop);
    const Args args = resolver.Arguments("a");
    const Args head{"/r/yt-dlp", "--ignore-config", "--cache-dir", "/c", "--js-runtimes", "deno:/d", "--no-playlist"};
    // Only the seven leading arguments and the last one are pinned; those between, such as the
    // format selector that heightCap looks at, may change without touching this test.
    QCOMPARE(Args(args.begin(), args.begin() + head.size()), head);
    QCOMPARE(args.back(), std::string("https://x/watch?v=a"));
}

// Resolver and Search each build their own command line, so both are held to the same rule: a
// known browser name is passed on, and anything else leaves the option out.
void TestResolverCommand::signInNamesTheBrowserOnly() {
    Stop stop;
    const Resolver resolver("/r/yt-dlp", "https://x/watch?v={id}", {"--cache-dir", "/c"}, stop);
    const Search search("/r/yt-dlp", {"--cache-dir", "/c"}, stop, nullptr);
    // After a bare "--" the resolver reads everything as words, not options. Cutting the list
    // there means the sign-in option is found only where it takes effect; without a "--" the whole
    // list is kept.
    const auto beforeWords = [](const Args &args) { return Args(args.begin(), std::find(args.begin(), args.end(), "--")); };
    for (const Args &args : {resolver.Arguments("a", 0, "firefox"), search.Arguments("cats", "firefox")}) {
        const Args options = beforeWords(args);
        const auto at = std::find(options.begin(), options.end(), "--cookies-from-browser");
        // The second half makes sure a value follows the option before the list ends, which the
        // next line needs before it reads that value.
        QVERIFY(at != options.end() && at + 1 != options.end());
        QCOMPARE(*(at + 1), std::string("firefox"));
    }
    // None, or a text that is no browser the resolver reads, passes nothing at all.
    for (const std::string &name : {std::string(), std::string("netscape"), std::string("firefox:x"),
                                    std::string("--exec=rm"), std::string("chrome ")}) {
        // The name has to match as a whole: "firefox:x" and "chrome " each begin with a browser's
        // name and are still turned down, as is a text shaped like an option of its own.
        for (const Args &args : {resolver.Arguments("a", 0, name), search.Arguments("cats", name)}) {
            QVERIFY(std::find(args.begin(), args.end(), "--cookies-from-browser") == args.end());
            // Nor may the refused text turn up elsewhere in the command. The empty name is let
            // off, since an empty argument would prove nothing about it.
            QVERIFY(std::find(args.begin(), args.end(), name) == args.end() || name.empty());
        }
    }
}

// The folder is worked out from the environment at each call, which is why the answers follow the
// changes made between them. An answer kept from the first call would fail the second check.
void TestResolverCommand::cacheFolder() {
    qputenv("HOME", "/h");
    qputenv("XDG_CACHE_HOME", "/x");
    QCOMPARE(ResolverCacheDir(), std::string("/x/zembrin/resolver"));
    qputenv("XDG_CACHE_HOME", "relative");  // not a folder the standard allows
    QCOMPARE(ResolverCacheDir(), std::string("/h/.cache/zembrin/resolver"));
    // Unset is a case apart from a relative path, but both fall back to .cache under HOME.
    qunsetenv("XDG_CACHE_HOME");
    QCOMPARE(ResolverCacheDir(), std::string("/h/.cache/zembrin/resolver"));
}

// The resolver's JSON: one format, or picture and sound apart (requested_formats); every other
// shape is refused with the reason the service log shows.
void TestResolverCommand::answerShapes_data() {
    // For a refused answer both addresses are expected empty, so a caller cannot play half of one
    // that was turned down.
    QTest::addColumn<QString>("json");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("media");
    QTest::addColumn<QString>("sound");
    // These two are the building blocks of the rows below. What a stream carries is told by its
    // codecs, where "none" means that part is missing: v is picture only, a is sound only.
    const QString v = R"({"url": "http://h/v", "vcodec": "avc1", "acodec": "none", "http_headers": {"X-T": "1"}})";
    const QString a = R"({"url": "https://h/a", "vcodec": "none", "acodec": "mp4a"})";
    const auto split = [](const QString &list) { return QStringLiteral(R"({"title": "t", "requested_formats": %1})").arg(list); };
    QTest::newRow("one format") << R"({"title": "t", "url": "http://h/both"})" << 200 << "http://h/both" << "";
    QTest::newRow("apart") << split("[" + v + "," + a + "]") << 200 << "http://h/v" << "https://h/a";
    // The codecs and not the position decide which is which; the result is the same as in the row
    // above.
    QTest::newRow("apart, sound first") << split("[" + a + "," + v + "]") << 200 << "http://h/v" << "https://h/a";
    // A picture that has sound of its own may still come with a separate sound stream; both
    // addresses are kept.
    QTest::newRow("a picture with sound and the sound")
        << split(R"([{"url": "http://h/va", "vcodec": "avc1", "acodec": "mp4a"},)" + a + "]") << 200 << "http://h/va"
        << "https://h/a";
    // Two streams are not enough by themselves: one must be the picture and the other the sound,
    // and neither kind may come twice.
    QTest::newRow("two pictures") << split("[" + v + "," + v + "]") << 502 << "" << "";
    QTest::newRow("two sounds") << split("[" + a + "," + a + "]") << 502 << "" << "";
    // A list holding one stream is refused, though a single format given at the top level, as in
    // the first row, is fine.
    QTest::newRow("one stream only") << split("[" + v + "]") << 502 << "" << "";
    QTest::newRow("three streams") << split("[" + v + "," + a + "," + a + "]") << 502 << "" << "";
    // Here requested_formats holds the stream object itself instead of a list around it.
    QTest::newRow("not a list") << split(v) << 502 << "" << "";
    // Addresses from the resolver must be http or https. One bad stream refuses the whole answer,
    // so the good picture next to it is not played without its sound.
    QTest::newRow("sound from a file") << split("[" + v + R"(,{"url": "file:///etc/passwd", "vcodec": "none", "acodec": "mp4a"}])")
                                       << 502 << "" << "";
    QTest::newRow("sound as edl") << split("[" + v + R"(,{"url": "edl://x", "vcodec": "none", "acodec": "mp4a"}])") << 502
                                  << "" << "";
    QTest::newRow("sound without URL") << split("[" + v + R"(,{"vcodec": "none", "acodec": "mp4a"}])") << 502 << "" << "";
    // The header's value has a line break in it. Copied into a request as it stands, it would end
    // that header and begin another, named B.
    QTest::newRow("sound with a broken header")
        << split("[" + v + R"(,{"url": "http://h/a", "vcodec": "none", "acodec": "mp4a", "http_headers": {"X": "a
B: c"}}])")
        << 502 << "" << "";
    // The address alone would do to play, but an answer without a title is refused all the same.
    QTest::newRow("no title") << R"({"url": "http://h/both"})" << 502 << "" << "";
}

// FromJson is called directly on the text, so no resolver process runs. Its second argument is the
// time now; 0 does here because no row holds a time.
void TestResolverCommand::answerShapes() {
    QFETCH(QString, json);
    QFETCH(int, status);
    QFETCH(QString, media);
    QFETCH(QString, sound);
    const Resolved r = Resolver::FromJson(json.toStdString(), 0);
    QCOMPARE(r.status, status);
    QCOMPARE(QString::fromStdString(r.mediaUrl), media);
    QCOMPARE(QString::fromStdString(r.audioUrl), sound);
    // Only the presence of a reason is checked, not its words, so the log's wording can change
    // freely.
    if (status != 200) QVERIFY(!r.reason.empty());
}

// The last constructor argument is the bridge's bound on the height, and it applies when Arguments
// is called without a cap.
void TestResolverCommand::heightCap() {
    Stop stop;
    const Resolver resolver("/r/yt-dlp", "https://x/watch?v={id}", {}, stop, 720);
    const Args args = resolver.Arguments("a");
    const auto f = std::find(args.begin(), args.end(), std::string("-f"));
    QVERIFY(f != args.end());
    const QString selector = QString::fromStdString(*(f + 1));
    // FormatSelector has to give exactly what the command carries, since viewerCap compares
    // against it as well.
    QCOMPARE(selector, QString::fromStdString(Resolver::FormatSelector(720)));
    // The capped picture plus the sound, else one capped format, else HLS; never DASH.
    QVERIFY(selector.startsWith("bv*[height<=?720]"));
    QVERIFY(selector.contains("+ba["));
    QVERIFY(selector.contains("/b[height<=?720]"));
    QVERIFY(selector.endsWith("/b[protocol^=m3u8]"));
    // The exclusion stands on the picture, the sound and the single format. The HLS alternative at
    // the end does without, as it takes nothing but protocols that begin with m3u8. In all of
    // these, "<=?" also lets through a format whose height is unknown.
    QCOMPARE(selector.count("[protocol!*=dash]"), 3);
}

// A viewer's cap below the bridge's bound comes first, the bound's own choice after it, so a
// video without so small a picture plays as it would without the cap; a cap at or above the
// bound changes nothing.
void TestResolverCommand::viewerCap_data() {
    // The alternatives column counts the choices between slashes, which the resolver tries from
    // left to right until one fits.
    QTest::addColumn<int>("cap");
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("alternatives");
    QTest::newRow("none") << 0 << "bv*[height<=?1080]" << 3;
    // The smaller cap puts two choices in front, picture with sound and one format with both,
    // ahead of the bound's three: 2 + 3 = 5.
    QTest::newRow("below the bound") << 360 << "bv*[height<=?360]" << 5;
    QTest::newRow("the bound") << 1080 << "bv*[height<=?1080]" << 3;
    // A viewer can lower the height but not raise it past the bound, so 2160 leaves the selector
    // at 1080.
    QTest::newRow("above the bound") << 2160 << "bv*[height<=?1080]" << 3;
}

void TestResolverCommand::viewerCap() {
    QFETCH(int, cap);
    QFETCH(QString, start);
    QFETCH(int, alternatives);
    Stop stop;
    const Resolver resolver("/r/yt-dlp", "https://x/watch?v={id}", {}, stop, 1080);
    const Args args = resolver.Arguments("a", cap);
    const QString selector = QString::fromStdString(*(std::find(args.begin(), args.end(), std::string("-f")) + 1));
    QVERIFY2(selector.startsWith(start), qPrintable(selector));
    // Counting by slashes works because no slash occurs inside an alternative; a filter that held
    // one would upset this count.
    QCOMPARE(selector.split('/').size(), alternatives);
    QVERIFY(selector.endsWith(QString::fromStdString(Resolver::FormatSelector(1080))));
    // Each alternative the cap adds must keep DASH out too: three exclusions for the cap's choices
    // and three for the bound's make six.
    QCOMPARE(selector.count("[protocol!*=dash]"), alternatives == 5 ? 6 : 3);
}

// The heights a viewer may choose: the pictures among the formats that the selector can take
// (plain http, no DASH, no HLS), each once, highest first.
void TestResolverCommand::pictureHeights_data() {
    QTest::addColumn<QString>("formats");
    QTest::addColumn<QList<int>>("want");
    // Makes one entry of the formats list; the height goes in as a JSON number, and the codec is a
    // picture's unless another is given.
    const auto f = [](const char *protocol, int height, const char *vcodec = "avc1") {
        return QStringLiteral(R"({"protocol": "%1", "height": %2, "vcodec": "%3"})").arg(protocol).arg(height).arg(vcodec);
    };
    QTest::newRow("several") << f("https", 360) + "," + f("https", 1080) + "," + f("http", 720) << QList<int>{1080, 720, 360};
    QTest::newRow("the same height twice") << f("https", 720) + "," + f("https", 720) << QList<int>{720};
    // The name http_dash_segments itself begins with "http", so the protocol has to be compared
    // whole; a test of the beginning would let 1080 in.
    QTest::newRow("DASH and HLS left out") << f("http_dash_segments", 1080) + "," + f("m3u8_native", 720) + "," + f("https", 480)
                                           << QList<int>{480};
    QTest::newRow("sound left out") << f("https", 0, "none") + "," + f("https", 360) << QList<int>{360};
    // Neither entry has a usable height: the first has none, and in the second it is text. Such
    // entries are skipped and the answer itself stays good.
    QTest::newRow("no height") << R"({"protocol": "https", "vcodec": "avc1"}, {"protocol": "https", "height": "720"})"
                               << QList<int>{};
    QTest::newRow("no formats") << "" << QList<int>{};
    QString many;
    // Thirty heights in rising order, 100 to 129. The sixteen kept must be 129 down to 114, which
    // shows that the cut is made after sorting: cut in the order given, the list would stop at
    // 115.
    for (int h = 100; h < 130; ++h) many += (many.isEmpty() ? "" : ",") + f("https", h);
    QList<int> top;
    for (int h = 129; h > 113; --h) top << h;
    QTest::newRow("at most 16") << many << top;
}

void TestResolverCommand::pictureHeights() {
    QFETCH(QString, formats);
    QFETCH(QList<int>, want);
    // The title and address are always there, so an empty or odd formats list is the only thing
    // that varies, and it must not turn the status from 200.
    const QString json = QStringLiteral("{\"title\": \"t\", \"url\": \"https://h/v\", \"formats\": [%1]}").arg(formats);
    const Resolved r = Resolver::FromJson(json.toStdString(), 0);
    QCOMPARE(r.status, 200);
    QCOMPARE(QList<int>(r.heights.begin(), r.heights.end()), want);
}

// A live stream comes as an HLS playlist, which the bridge serves rewritten; a file is relayed.
void TestResolverCommand::liveStreamIsHls() {
    const std::string live = R"({"title": "t", "url": "https://h/p.m3u8", "protocol": "m3u8_native"})";
    const std::string file = R"({"title": "t", "url": "https://h/v.mp4", "protocol": "https"})";
    // When no protocol is named, the stream counts as a plain file.
    const std::string unsaid = R"({"title": "t", "url": "https://h/v.mp4"})";
    QVERIFY(Resolver::FromJson(live, 0).hls);
    QVERIFY(!Resolver::FromJson(file, 0).hls);
    QVERIFY(!Resolver::FromJson(unsaid, 0).hls);
    // A live event not begun has no stream yet: its start time goes with the class.
    const Resolved upcoming = Resolver::FromJson(R"({"title": "t", "live_status": "is_upcoming", "release_timestamp": 1800000100})", 0);
    // An event still to come is a 404 and not the 502 of an unusable answer, though there is no
    // address here either. The problem text is the class, a space, and the start as a Unix time.
    QCOMPARE(upcoming.status, 404);
    QCOMPARE(upcoming.problem, std::string("upcoming 1800000100"));
}

// What the host asks of its streams, as yt-dlp prints it per format: the start time (the latest
// of the streams that play) and the piece size (each stream its own); bad values count as none.
void TestResolverCommand::hostTerms_data() {
    QTest::addColumn<QString>("terms");       // the picture's fields
    QTest::addColumn<QString>("soundTerms");  // the sound's
    QTest::addColumn<int>("status");
    QTest::addColumn<qlonglong>("availableAt");
    QTest::addColumn<qlonglong>("piece");
    QTest::addColumn<qlonglong>("audioPiece");
    QTest::addColumn<QString>("problem");
    // It must equal the time that hostTerms hands to FromJson, as the starts below are judged
    // against it.
    constexpr qlonglong now = 1800000000;
    const QString chunk = R"("downloader_options": {"http_chunk_size": %1})";
    QTest::newRow("none") << "" << "" << 200 << 0LL << 0LL << 0LL << "";
    // Both streams are needed to play, so the wait runs to the later start: 4 and 6 seconds ahead
    // give 6.
    QTest::newRow("start ahead, the later of the two") << R"("available_at": 1800000004)" << R"("available_at": 1800000006)"
                                                       << 200 << now + 6 << 0LL << 0LL << "";
    // A start already past asks for no wait and is reported as 0, the same as none given.
    QTest::newRow("start past") << R"("available_at": 1799999000)" << "" << 200 << 0LL << 0LL << 0LL << "";
    QTest::newRow("start as text") << R"("available_at": "1800000004")" << "" << 200 << 0LL << 0LL << 0LL << "";
    QTest::newRow("start negative") << R"("available_at": -5)" << "" << 200 << 0LL << 0LL << 0LL << "";
    // Ten minutes is the longest wait still taken as a delay: 600 seconds ahead is kept as a start
    // time with status 200.
    QTest::newRow("start just inside ten minutes") << R"("available_at": 1800000600)" << "" << 200 << now + 600 << 0LL << 0LL << "";
    // One second further, 601, and the video is treated as not begun: a 404 with the start in its
    // problem text. The three zeros are not compared, because hostTerms returns early for such a
    // row.
    QTest::newRow("start past ten minutes") << R"("available_at": 1800000601)" << "" << 404 << 0LL << 0LL << 0LL
                                            << "upcoming 1800000601";
    // The sizes are 10 MiB for the picture and 1 MiB for the sound, and neither takes the place of
    // the other.
    QTest::newRow("pieces, each its own") << chunk.arg(10485760) << chunk.arg(1048576) << 200 << 0LL << 10485760LL
                                          << 1048576LL << "";
    QTest::newRow("piece 0") << chunk.arg(0) << "" << 200 << 0LL << 0LL << 0LL << "";
    QTest::newRow("piece negative") << chunk.arg(-1) << "" << 200 << 0LL << 0LL << 0LL << "";
    QTest::newRow("piece as text") << chunk.arg(R"("10485760")") << "" << 200 << 0LL << 0LL << 0LL << "";
    // Exactly 1 GiB is the largest piece taken. One byte more counts as no piece size at all; it
    // is not brought down to the limit.
    QTest::newRow("piece of 1 GiB") << chunk.arg(1LL << 30) << "" << 200 << 0LL << (1LL << 30) << 0LL << "";
    QTest::newRow("piece over 1 GiB") << chunk.arg((1LL << 30) + 1) << "" << 200 << 0LL << 0LL << 0LL << "";
}

void TestResolverCommand::hostTerms() {
    QFETCH(QString, terms);
    QFETCH(QString, soundTerms);
    QFETCH(int, status);
    QFETCH(qlonglong, availableAt);
    QFETCH(qlonglong, piece);
    QFETCH(qlonglong, audioPiece);
    QFETCH(QString, problem);
    // The comma is added only when there is a field to follow it, since JSON allows none before a
    // closing brace.
    const auto fields = [](const QString &t) { return t.isEmpty() ? QString() : QStringLiteral(", ") + t; };
    const QString json = QStringLiteral("{\"title\": \"t\", \"requested_formats\": ["
                                        "{\"url\": \"https://h/v\", \"vcodec\": \"avc1\", \"acodec\": \"none\"%1},"
                                        "{\"url\": \"https://h/a\", \"vcodec\": \"none\", \"acodec\": \"mp4a\"%2}]}")
                             .arg(fields(terms), fields(soundTerms));
    // A fixed time now keeps the starts in the rows ahead or past by the same number of seconds on
    // every run.
    const Resolved r = Resolver::FromJson(json.toStdString(), 1800000000);
    QCOMPARE(r.status, status);
    QCOMPARE(QString::fromStdString(r.problem), problem);
    if (status != 200) return;
    QCOMPARE(qlonglong(r.availableAt), availableAt);
    QCOMPARE(qlonglong(r.piece), piece);
    QCOMPARE(qlonglong(r.audioPiece), audioPiece);
}

// The resolver's own words for why a video cannot be had, each line as yt-dlp prints it (the
// file it comes from named above it), to the class the program explains. Order matters where a
// line holds another class's words.
namespace {
// yt_dlp/extractor/youtube/_base.py (_youtube_login_hint) after extractor/common.py (_login_hint).
#define COOKIES_HINT                                                                                   \
    "Use --cookies-from-browser or --cookies for the authentication. See  "                            \
    "https://github.com/yt-dlp/yt-dlp/wiki/FAQ#how-do-i-pass-cookies-to-yt-dlp  for how to manually "  \
    "pass cookies. Also see  https://github.com/yt-dlp/yt-dlp/wiki/Extractors#exporting-youtube-cookies " \
    " for tips on effectively exporting YouTube cookies"
// yt_dlp/extractor/youtube/_video.py (_real_extract: the rate limit's explanation).
#define RATE_LIMIT_TAIL                                                                                \
    " The current session has been rate-limited by YouTube for up to an hour. It is recommended to "   \
    "use `-t sleep` to add a delay between video requests to avoid exceeding the rate limit. For more " \
    "information, refer to  https://github.com/yt-dlp/yt-dlp/wiki/Extractors#this-content-isnt-available-try-again-later"
// yt_dlp/extractor/youtube/jsc/_builtin/ejs.py (_EJS_WIKI_URL), in _video.py's warnings.
#define EJS_WIKI "https://github.com/yt-dlp/yt-dlp/wiki/EJS"
}  // namespace

void TestResolverCommand::problemClasses_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("problem");
    const auto row = [](const char *name, const char *line, const char *problem) {
        QTest::newRow(name) << QString::fromUtf8(line) << QString::fromUtf8(problem);
    };
    // extractor/youtube/_video.py: the service's reason, with the login hint where it asks to sign in.
    row("private", "ERROR: [youtube] abcdefghijk: Private video. Sign in if you've been granted access to this "
                   "video. " COOKIES_HINT, "private");
    // The service writes the apostrophe either way, and both must give the same class. The line
    // also says "Sign in", so private has to be settled before signin.
    row("private, typographic", "ERROR: [youtube] abcdefghijk: Private video. Sign in if you\u2019ve been granted "
                                "access to this video. " COOKIES_HINT, "private");
    row("bot check", "ERROR: [youtube] abcdefghijk: Sign in to confirm you\u2019re not a bot. " COOKIES_HINT, "signin");
    row("bot check, straight", "ERROR: [youtube] abcdefghijk: Sign in to confirm you're not a bot. " COOKIES_HINT,
        "signin");
    // The line opens with "Video unavailable", as removed videos do, but the captcha after it is
    // what the viewer can act on.
    row("captcha", "ERROR: [youtube] abcdefghijk: Video unavailable. YouTube is requiring a captcha challenge before "
                   "playback", "signin");
    // It starts with the same "Sign in to confirm" as the bot check; the words after that tell the
    // two apart.
    row("age", "ERROR: [youtube] abcdefghijk: Sign in to confirm your age. This video may be inappropriate for some "
               "users. " COOKIES_HINT, "age");
    row("members", "ERROR: [youtube] abcdefghijk: Join this channel to get access to members-only content like this "
                   "video, and other exclusive perks.", "members");
    row("members, level", "ERROR: [youtube] abcdefghijk: This video is available to this channel's members on level: "
                          "Level 1 (or any higher level). Join this channel to get access to members-only content "
                          "and other exclusive perks.", "members");
    row("members, app", "ERROR: [youtube] abcdefghijk: Join this channel from your computer or Android app to get "
                        "access to members-only content like this video.", "members");
    // The tail says "up to an hour", which becomes the 3600 seconds after the class. The next row
    // has no tail and so gives the class alone.
    row("rate limit", "ERROR: [youtube] abcdefghijk: Video unavailable. This content isn't available, try again "
                      "later." RATE_LIMIT_TAIL, "ratelimited 3600");
    row("rate limit, typographic", "ERROR: [youtube] abcdefghijk: Video unavailable. This content isn\u2019t "
                                   "available, try again later", "ratelimited");
    // The words "available in your country" have to count before the plain "not available" that
    // leads to unavailable.
    row("geo", "ERROR: [youtube] abcdefghijk: The uploader has not made this video available in your country",
        "geo");
    // A time given from now is turned into seconds and marked with "in": 3 hours × 3600 = 10800.
    // That sets it apart from the Unix time that FromJson puts after the class.
    row("upcoming", "ERROR: [youtube] abcdefghijk: This live event will begin in 3 hours.", "upcoming in 10800");
    // No number can be read from "a few moments", so the word "soon" takes its place.
    row("upcoming, moments", "ERROR: [youtube] abcdefghijk: This live event will begin in a few moments.",
        "upcoming soon");
    // A premiere is the same class as a live event to come: 20 minutes × 60 = 1200.
    row("premiere", "ERROR: [youtube] abcdefghijk: Premieres in 20 minutes", "upcoming in 1200");
    row("gone", "ERROR: [youtube] abcdefghijk: Video unavailable. This video has been removed by the uploader",
        "unavailable");
    row("terminated", "ERROR: [youtube] abcdefghijk: Video unavailable. This video is no longer available because "
                      "the YouTube account associated with this video has been terminated.", "unavailable");
    row("bare", "ERROR: [youtube] abcdefghijk: Video unavailable", "unavailable");
    row("not available", "ERROR: [youtube] abcdefghijk: This video is not available", "unavailable");
    // extractor/common.py: report_drm, raise_geo_restricted's own words.
    row("drm", "ERROR: [youtube] abcdefghijk: This video is DRM protected", "drm");
    // This line contains the whole of the one in the "not available" row, so the geo words must be
    // looked for first.
    row("geo, generic", "ERROR: [youtube] abcdefghijk: This video is not available from your location due to geo "
                        "restriction", "geo");
    // extractor/common.py (_request_webpage) over networking/_requests.py and _urllib.py: no network.
    row("no name, requests", "ERROR: [youtube] abcdefghijk: Unable to download API page: HTTPSConnection(host='www."
                             "youtube.com', port=443): Failed to resolve 'www.youtube.com' ([Errno -3] Temporary "
                             "failure in name resolution) (caused by TransportError(\"HTTPSConnection(host='www."
                             "youtube.com', port=443): Failed to resolve 'www.youtube.com' ([Errno -3] Temporary "
                             "failure in name resolution)\"))", "offline");
    row("no name, urllib", "ERROR: [youtube] abcdefghijk: Unable to download API page: [Errno -3] Temporary failure "
                           "in name resolution (caused by TransportError('[Errno -3] Temporary failure in name "
                           "resolution'))", "offline");
    // The error number and the words differ from the two rows above, yet a name that cannot be
    // looked up is offline in each case.
    row("no name, older", "ERROR: [youtube] abcdefghijk: Unable to download API page: <urlopen error [Errno -2] Name "
                          "or service not known>", "offline");
    row("refused", "ERROR: [youtube] abcdefghijk: Unable to download webpage: HTTPSConnection(host='www.youtube.com',"
                   " port=443): Failed to establish a new connection: [Errno 111] Connection refused (caused by "
                   "TransportError(\"HTTPSConnection(host='www.youtube.com', port=443): Failed to establish a new "
                   "connection: [Errno 111] Connection refused\"))", "offline");
    // A timeout counts as no network too, although a connection may have been made.
    row("timed out", "ERROR: [youtube] abcdefghijk: Unable to download webpage: HTTPSConnectionPool(host='www.youtube."
                     "com', port=443): Read timed out. (read timeout=20.0) (caused by TransportError(\"HTTPSConnection"
                     "Pool(host='www.youtube.com', port=443): Read timed out. (read timeout=20.0)\"))", "offline");
    // The failed download has the same opening as the offline rows, but here the server did
    // answer. The status code decides, and with no time given the class stands alone.
    row("429", "ERROR: [youtube] abcdefghijk: Unable to download API page: HTTP Error 429: Too Many Requests (caused "
               "by <HTTPError 429: Too Many Requests>)", "ratelimited");
    // A 403 was answered by the server, so it is not offline, and it does not say why, so no class
    // is given.
    row("403", "ERROR: [youtube] abcdefghijk: Unable to download API page: HTTP Error 403: Forbidden (caused by "
               "<HTTPError 403: Forbidden>)", "");
    // YoutubeDL.py, extractor/youtube/_video.py: a resolver that cannot read the service.
    row("format", "ERROR: [youtube] abcdefghijk: Requested format is not available. Use --list-formats for a list of "
                  "available formats", "resolver");
    // Warnings are classed like errors when they explain why nothing can be played.
    row("images", "WARNING: Only images are available for download. use --list-formats to see them", "resolver");
    row("n challenge", "WARNING: [youtube] abcdefghijk: n challenge solving failed: Some formats may be missing. Ensure "
                       "you have a supported JavaScript runtime and challenge solver script distribution installed. "
                       "Review any warnings presented before this message. For more details, refer to  " EJS_WIKI,
        "resolver");
    row("no runtime", "WARNING: [youtube] No supported JavaScript runtime could be found. Only deno is enabled by "
                      "default; to use another runtime add  --js-runtimes RUNTIME[:PATH]  to your command/config. "
                      "YouTube extraction without a JS runtime has been deprecated, and some formats may be missing. "
                      "See  " EJS_WIKI "  for details on installing one", "resolver");
    row("no player response", "ERROR: [youtube] abcdefghijk: Failed to extract any player response", "resolver");
    // An error that fits no class gives an empty text, not a guess. problemOutputs shows how a
    // warning printed before such an error can still supply the class.
    row("unknown", "ERROR: [youtube] abcdefghijk: An extractor error has occurred. (caused by KeyError('videoDetails'))",
        "");
}

// OfErrorLine judges one line by itself; weighing several lines against each other is left to
// OfErrorOutput, tested below.
void TestResolverCommand::problemClasses() {
    QFETCH(QString, line);
    QFETCH(QString, problem);
    QCOMPARE(QString::fromStdString(Problem::OfErrorLine(line.toStdString())), problem);
}

// The whole of what the resolver printed: the line after a geo block names the countries; a
// resolver that warns it is old or has no runtime is the reason for a bare refusal, not for one
// that says why.
void TestResolverCommand::problemOutputs_data() {
    QTest::addColumn<QString>("err");
    QTest::addColumn<QString>("problem");
    // Expected texts are given as they are sent: letters outside ASCII are percent-encoded from
    // their UTF-8 bytes, so ô becomes %C3%B4, while spaces, commas and apostrophes stay as they
    // are.
    const auto row = [](const char *name, const char *err, const char *problem) {
        QTest::newRow(name) << QString::fromUtf8(err) << QString::fromUtf8(problem);
    };
    // YoutubeDL.py (extract_info's GeoRestrictedError), after extractor/common.py's fake-IP retry.
    row("geo with countries",
        "WARNING: [youtube] Video is geo restricted. Retrying extraction with fake IP 203.0.113.7 (JP) as X-Forwarded-For.\n"
        "ERROR: [youtube] abcdefghijk: The uploader has not made this video available in your country\n"
        "This video is available in Japan, C\u00f4te d'Ivoire, United States.\n"
        "You might want to use a VPN or a proxy server (with --proxy) to workaround.\n",
        "geo Japan, C%C3%B4te d'Ivoire, United States");
    // A long list is cut at a name, short of what the program reads of the header.
    QStringList many;
    // Each name has 11 characters, so thirty of them with their separators take 30 × 11 + 29 × 2 =
    // 388, and a thirty-first would bring it to 401. Of the hundred, the first thirty are
    // expected, with no part of a name and no comma left at the end.
    for (int n = 100; n < 200; ++n) many << QStringLiteral("Country %1").arg(n);
    QTest::newRow("geo, many countries")
        << QStringLiteral("ERROR: [youtube] abcdefghijk: The uploader has not made this video available in your "
                          "country\nThis video is available in %1.\n").arg(many.join(QStringLiteral(", ")))
        << QStringLiteral("geo ") + many.mid(0, 30).join(QStringLiteral(", "));
    // Without the line that lists countries the class stands alone; the advice about a VPN must
    // not be taken for a list.
    row("geo without", "ERROR: [youtube] abcdefghijk: The uploader has not made this video available in your country\n"
                       "You might want to use a VPN or a proxy server (with --proxy) to workaround.\n", "geo");
    // extractor/youtube/_video.py: a made-for-kids video to the one client left without a runtime.
    row("bare, no runtime",
        "WARNING: [youtube] No supported JavaScript runtime could be found. Only deno is enabled by default; to use "
        "another runtime add  --js-runtimes RUNTIME[:PATH]  to your command/config. YouTube extraction without a JS "
        "runtime has been deprecated, and some formats may be missing. See  " EJS_WIKI "  for details on installing one\n"
        "ERROR: [youtube] abcdefghijk: This video is not available\n", "resolver");
    // update.py (_get_outdated_warning), printed as yt-dlp starts.
    row("unknown, outdated",
        "WARNING: Your yt-dlp version (2025.01.26) is older than 90 days!\n"
        "         It is strongly recommended to always use the latest version.\n"
        "         Run \"yt-dlp --update\" or \"yt-dlp -U\" to update.\n"
        "         To suppress this warning, add --no-update to your command/config.\n"
        "ERROR: [youtube] abcdefghijk: An extractor error has occurred. (caused by KeyError('videoDetails'))\n",
        "resolver");
    // The warning about an old resolver comes first, but the error gives a reason of its own and
    // that reason wins.
    row("private, outdated",
        "WARNING: Your yt-dlp version (2025.01.26) is older than 90 days!\n"
        "ERROR: [youtube] abcdefghijk: Private video. Sign in if you've been granted access to this video. " COOKIES_HINT
        "\n", "private");
    // The same holds for a missing runtime: the rate limit and its 3600 seconds are kept, though
    // the line also says "Video unavailable".
    row("rate limit, no runtime",
        "WARNING: [youtube] No supported JavaScript runtime could be found.\n"
        "ERROR: [youtube] abcdefghijk: Video unavailable. This content isn't available, try again later." RATE_LIMIT_TAIL
        "\n", "ratelimited 3600");
    // Both errors have a class and the later one is taken: 2 days × 86400 = 172800 seconds.
    row("the last error counts", "ERROR: [youtube] abcdefghijk: This video is DRM protected\n"
                                 "ERROR: [youtube] abcdefghijk: Premieres in 2 days\n", "upcoming in 172800");
    // A resolver that printed nothing gives no class, and this must not fail for want of a last
    // line.
    row("nothing", "", "");
}

void TestResolverCommand::problemOutputs() {
    QFETCH(QString, err);
    QFETCH(QString, problem);
    QCOMPARE(QString::fromStdString(Problem::OfErrorOutput(err.toStdString())), problem);
}

// With no stream, the availability the service gave names the remedy.
void TestResolverCommand::availabilityClasses_data() {
    QTest::addColumn<QString>("availability");
    QTest::addColumn<QString>("problem");
    QTest::newRow("sign in") << "needs_auth" << "signin";
    QTest::newRow("members") << "subscriber_only" << "members";
    QTest::newRow("paid") << "premium_only" << "members";
    // A public video with no stream gives no hint at a remedy, so the problem stays empty while
    // the status is the same as for the others.
    QTest::newRow("public") << "public" << "";
}

// The JSON has a title but no address, so each row is refused with 502; the availability changes
// only the problem class, not the status.
void TestResolverCommand::availabilityClasses() {
    QFETCH(QString, availability);
    QFETCH(QString, problem);
    const QString json = QStringLiteral(R"({"title": "t", "availability": "%1"})").arg(availability);
    const Resolved r = Resolver::FromJson(json.toStdString(), 0);
    QCOMPARE(r.status, 502);
    QCOMPARE(QString::fromStdString(r.problem), problem);
}

// The guiless main makes a QCoreApplication, so the tests run without a display. The moc file
// included below is needed because the Q_OBJECT class is defined in a source file and not in a
// header.
QTEST_GUILESS_MAIN(TestResolverCommand)
#include "test_resolvercommand.moc"
