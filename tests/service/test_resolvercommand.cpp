// The options a resolve gives the resolver: its cache folder, and the JavaScript runtime only to
// a release that takes one; the runtime found beside Zembrin's own resolver first.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "resolver/Resolver.h"
#include "resolver/ResolverCommand.h"
#include "common/Stop.h"

using Args = std::vector<std::string>;
Q_DECLARE_METATYPE(Args)

class TestResolverCommand : public QObject {
    Q_OBJECT
private slots:
    void options_data();
    void options();
    void nodeMajor_data();
    void nodeMajor();
    void runtimeBesideTheResolverFirst();
    void commandCarriesTheOptions();
    void cacheFolder();
    void answerShapes_data();
    void answerShapes();
    void heightCap();
    void liveStreamIsHls();
};

void TestResolverCommand::options_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("runtime");  // "name:path", or empty for none found
    QTest::addColumn<QString>("cache");
    QTest::addColumn<Args>("want");
    const JsRuntime none;
    QTest::newRow("Debian's, with a deno") << "2023.03.04" << "deno:/d/deno" << "/c" << Args{"--cache-dir", "/c"};
    QTest::newRow("the day before") << "2025.11.11" << "deno:/d/deno" << "/c" << Args{"--cache-dir", "/c"};
    QTest::newRow("the first that takes it")
        << "2025.11.12" << "deno:/d/deno" << "/c" << Args{"--cache-dir", "/c", "--js-runtimes", "deno:/d/deno"};
    QTest::newRow("a nightly") << "2025.11.12.232943" << "node:/n/node" << "/c"
                               << Args{"--cache-dir", "/c", "--js-runtimes", "node:/n/node"};
    QTest::newRow("a later month") << "2025.12.01" << "deno:/d/deno" << "/c"
                                   << Args{"--cache-dir", "/c", "--js-runtimes", "deno:/d/deno"};
    QTest::newRow("a later year, earlier month") << "2026.01.05" << "deno:/d/deno" << "/c"
                                                 << Args{"--cache-dir", "/c", "--js-runtimes", "deno:/d/deno"};
    QTest::newRow("no runtime found") << "2026.01.05" << "" << "/c" << Args{"--cache-dir", "/c"};
    QTest::newRow("no cache folder") << "2023.03.04" << "" << "" << Args{"--no-cache-dir"};
    QTest::newRow("not a date") << "unknown" << "deno:/d/deno" << "/c" << Args{"--cache-dir", "/c"};
}

void TestResolverCommand::options() {
    QFETCH(QString, version);
    QFETCH(QString, runtime);
    QFETCH(QString, cache);
    QFETCH(Args, want);
    JsRuntime found;
    if (!runtime.isEmpty()) found = {runtime.section(':', 0, 0).toStdString(), runtime.section(':', 1).toStdString()};
    QCOMPARE(ResolverOptions(version.toStdString(), found, cache.toStdString()), want);
}

void TestResolverCommand::nodeMajor_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("major");
    QTest::newRow("Debian 12") << "v18.19.0\n" << 18;
    QTest::newRow("20") << "v20.11.1\n" << 20;
    QTest::newRow("22") << "v22.1.0" << 22;
    QTest::newRow("no v") << "20.1.0" << 0;
    QTest::newRow("empty") << "" << 0;
}

void TestResolverCommand::nodeMajor() {
    QFETCH(QString, answer);
    QFETCH(int, major);
    QCOMPARE(NodeMajor(answer.toStdString()), major);
}

void TestResolverCommand::runtimeBesideTheResolverFirst() {
    QTemporaryDir own;
    QVERIFY(own.isValid());
    const QString resolver = own.filePath("yt-dlp"), deno = own.filePath("deno");
    for (const QString &path : {resolver, deno}) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
        f.close();
        QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    // Nothing on PATH could be taken instead.
    qputenv("PATH", "/nonexistent");
    const JsRuntime found = FindJsRuntime(resolver.toStdString());
    QCOMPARE(QString::fromStdString(found.name), QString("deno"));
    QCOMPARE(QString::fromStdString(found.path), deno);
    QVERIFY(FindJsRuntime("/nonexistent/yt-dlp").name.empty());
    // A deno that is not executable beside it does not count.
    QVERIFY(QFile::setPermissions(deno, QFile::ReadOwner));
    QVERIFY(FindJsRuntime(resolver.toStdString()).name.empty());
}

void TestResolverCommand::commandCarriesTheOptions() {
    Stop stop;
    const Resolver resolver("/r/yt-dlp", "https://x/watch?v={id}", {"--cache-dir", "/c", "--js-runtimes", "deno:/d"},
                            stop);
    const Args args = resolver.Arguments("a");
    const Args head{"/r/yt-dlp", "--ignore-config", "--cache-dir", "/c", "--js-runtimes", "deno:/d", "--no-playlist"};
    QCOMPARE(Args(args.begin(), args.begin() + head.size()), head);
    QCOMPARE(args.back(), std::string("https://x/watch?v=a"));
}

void TestResolverCommand::cacheFolder() {
    qputenv("HOME", "/h");
    qputenv("XDG_CACHE_HOME", "/x");
    QCOMPARE(ResolverCacheDir(), std::string("/x/zembrin/resolver"));
    qputenv("XDG_CACHE_HOME", "relative");  // not a folder the standard allows
    QCOMPARE(ResolverCacheDir(), std::string("/h/.cache/zembrin/resolver"));
    qunsetenv("XDG_CACHE_HOME");
    QCOMPARE(ResolverCacheDir(), std::string("/h/.cache/zembrin/resolver"));
}

// The resolver's JSON: one format, or picture and sound apart (requested_formats); every other
// shape is refused with the reason the service log shows.
void TestResolverCommand::answerShapes_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("media");
    QTest::addColumn<QString>("sound");
    const QString v = R"({"url": "http://h/v", "vcodec": "avc1", "acodec": "none", "http_headers": {"X-T": "1"}})";
    const QString a = R"({"url": "https://h/a", "vcodec": "none", "acodec": "mp4a"})";
    const auto split = [](const QString &list) { return QStringLiteral(R"({"title": "t", "requested_formats": %1})").arg(list); };
    QTest::newRow("one format") << R"({"title": "t", "url": "http://h/both"})" << 200 << "http://h/both" << "";
    QTest::newRow("apart") << split("[" + v + "," + a + "]") << 200 << "http://h/v" << "https://h/a";
    QTest::newRow("apart, sound first") << split("[" + a + "," + v + "]") << 200 << "http://h/v" << "https://h/a";
    QTest::newRow("a picture with sound and the sound")
        << split(R"([{"url": "http://h/va", "vcodec": "avc1", "acodec": "mp4a"},)" + a + "]") << 200 << "http://h/va"
        << "https://h/a";
    QTest::newRow("two pictures") << split("[" + v + "," + v + "]") << 502 << "" << "";
    QTest::newRow("two sounds") << split("[" + a + "," + a + "]") << 502 << "" << "";
    QTest::newRow("one stream only") << split("[" + v + "]") << 502 << "" << "";
    QTest::newRow("three streams") << split("[" + v + "," + a + "," + a + "]") << 502 << "" << "";
    QTest::newRow("not a list") << split(v) << 502 << "" << "";
    QTest::newRow("sound from a file") << split("[" + v + R"(,{"url": "file:///etc/passwd", "vcodec": "none", "acodec": "mp4a"}])")
                                       << 502 << "" << "";
    QTest::newRow("sound as edl") << split("[" + v + R"(,{"url": "edl://x", "vcodec": "none", "acodec": "mp4a"}])") << 502
                                  << "" << "";
    QTest::newRow("sound without URL") << split("[" + v + R"(,{"vcodec": "none", "acodec": "mp4a"}])") << 502 << "" << "";
    QTest::newRow("sound with a broken header")
        << split("[" + v + R"(,{"url": "http://h/a", "vcodec": "none", "acodec": "mp4a", "http_headers": {"X": "a
B: c"}}])")
        << 502 << "" << "";
    QTest::newRow("no title") << R"({"url": "http://h/both"})" << 502 << "" << "";
}

void TestResolverCommand::answerShapes() {
    QFETCH(QString, json);
    QFETCH(int, status);
    QFETCH(QString, media);
    QFETCH(QString, sound);
    const Resolved r = Resolver::FromJson(json.toStdString(), 0);
    QCOMPARE(r.status, status);
    QCOMPARE(QString::fromStdString(r.mediaUrl), media);
    QCOMPARE(QString::fromStdString(r.audioUrl), sound);
    if (status != 200) QVERIFY(!r.reason.empty());
}

void TestResolverCommand::heightCap() {
    Stop stop;
    const Resolver resolver("/r/yt-dlp", "https://x/watch?v={id}", {}, stop, 720);
    const Args args = resolver.Arguments("a");
    const auto f = std::find(args.begin(), args.end(), std::string("-f"));
    QVERIFY(f != args.end());
    const QString selector = QString::fromStdString(*(f + 1));
    QCOMPARE(selector, QString::fromStdString(Resolver::FormatSelector(720)));
    // The capped picture plus the sound, else one capped format, else HLS; never DASH.
    QVERIFY(selector.startsWith("bv*[height<=?720]"));
    QVERIFY(selector.contains("+ba["));
    QVERIFY(selector.contains("/b[height<=?720]"));
    QVERIFY(selector.endsWith("/b[protocol^=m3u8]"));
    QCOMPARE(selector.count("[protocol!*=dash]"), 3);
}

// A live stream comes as an HLS playlist, which the bridge serves rewritten; a file is relayed.
void TestResolverCommand::liveStreamIsHls() {
    const std::string live = R"({"title": "t", "url": "https://h/p.m3u8", "protocol": "m3u8_native"})";
    const std::string file = R"({"title": "t", "url": "https://h/v.mp4", "protocol": "https"})";
    const std::string unsaid = R"({"title": "t", "url": "https://h/v.mp4"})";
    QVERIFY(Resolver::FromJson(live, 0).hls);
    QVERIFY(!Resolver::FromJson(file, 0).hls);
    QVERIFY(!Resolver::FromJson(unsaid, 0).hls);
}

QTEST_GUILESS_MAIN(TestResolverCommand)
#include "test_resolvercommand.moc"
