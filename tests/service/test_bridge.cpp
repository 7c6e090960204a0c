// The service's bridge mode against a watch site of our own: a catalog-mode service on
// 127.0.0.1 whose /watch pages carry an HTML5 video element, resolved by the real yt-dlp (or by
// stub resolvers that misbehave). Loads go through the real control panel and libmpv.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <memory>

#include "common/ExitStatus.h"
#include "platform/AppContext.h"
#include "support/Clip.h"
#include "player/PlayerDlg.h"
#include "player/Shockwaveflash1.h"
#include "res/Resource.h"
#include "support/LocalService.h"
#include "support/MessageBoxCatcher.h"
#include "support/PanelFixture.h"
#include "support/TestFiles.h"
#include "video/ControlDlg.h"

namespace {
// A local catalog service plays the part of the watch site, and a bridge in front of it resolves
// each video ID by running an external resolver, then relays the media. The tests come at the
// bridge from two sides: curl requests check status, bytes and redirects, and Loads through the
// control panel check what the user sees and what is recorded. What happened in between is read
// from three logs: the site's requests, the bridge's requests and its RESOLVE lines, and the files
// the resolver scripts write. Tests that count resolves or need a misbehaving resolver start a
// bridge of their own; the others share one, so they compare with counts taken beforehand or
// filter by ID.
const QString kId = QStringLiteral("BridgeClip1");
// Japanese text, an ampersand and angle brackets, so a title that is escaped twice, or not at all,
// on its way through the watch page and the resolver's JSON no longer compares equal.
const QString kTitle = QStringLiteral("橋渡し & <試験>");
const QString kFetchMessage = QStringLiteral("Vidoeデータが取得できません。");
constexpr int kMaxResolves = 4;  // the bridge's cap on resolves at once

// Runs yt-dlp, recording in its own folder each run's last two arguments and how many runs
// were under way at once.
const QByteArray kCountingResolver = R"(#!/bin/bash
state=$(dirname "$0")
[ "$1" = --version ] && exec yt-dlp --version
{ flock 9; n=$(( $(cat "$state/running" 2>/dev/null || echo 0) + 1 )); echo $n >"$state/running"
  echo $n >>"$state/peaks"; printf '%s %s\n' "${@: -2:1}" "${@: -1}" >>"$state/runs"; } 9>>"$state/lock"
yt-dlp "$@"; rc=$?
{ flock 9; echo $(( $(cat "$state/running") - 1 )) >"$state/running"; } 9>>"$state/lock"
exit $rc
)";

// A resolver that answers --version and then does `body`.
QByteArray stub(const QByteArray &body) {
    // The version probe exits before body is reached, so a stub whose body fails still passes the
    // check at the bridge's start, and a body that records its runs counts resolves only.
    return "#!/bin/bash\n[ \"$1\" = --version ] && { echo 2023.01.01; exit 0; }\n" + body + "\n";
}

// Adds the execute bit to whatever permissions the new file got, and hands the path back so that a
// call can stand directly where a resolver path is wanted.
QString writeScript(const QString &path, const QByteArray &text) {
    writeFile(path, text);
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
    return path;
}

// A file that is not there gives an empty list, so a resolver that has never run counts as zero
// runs. Dropping empty parts removes the one after the final newline: "a\nb\n" gives two lines,
// not three.
QStringList lines(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A status of 0 means that curl printed no usable code, for instance because nothing answered; no
// expected status equals it, so such a request fails its comparison.
struct Answer {
    int status = 0;
    QByteArray body;
    QString location;
};

// A GET with curl: the status, the body and where a redirect points.
Answer get(const QString &url, const QStringList &extra = {}) {
    // Holds the body only until the return value has been built; readFile runs before the folder
    // is removed.
    QTemporaryDir dir;
    const QString body = dir.filePath(QStringLiteral("body"));
    QProcess curl;
    // The body goes to a file so that standard output carries nothing but the -w line. Proxies are
    // switched off because a proxy set in the environment would otherwise get the requests for
    // 127.0.0.1. Redirects are not followed, so a 3xx shows as itself with its target.
    curl.start(QStringLiteral("curl"), QStringList{QStringLiteral("-s"), QStringLiteral("--noproxy"), QStringLiteral("*"),
                                                   QStringLiteral("-o"), body, QStringLiteral("-w"),
                                                   QStringLiteral("%{http_code} %{redirect_url}")} +
                                           extra + QStringList{url});
    curl.waitForFinished(60000);
    // Without a redirect the output is "206 ", which splits into "206" and an empty string, so
    // location stays empty. value() also gives an empty string where a part is missing altogether.
    const QStringList out = QString::fromUtf8(curl.readAllStandardOutput()).split(QLatin1Char(' '));
    return {out.value(0).toInt(), readFile(body), out.value(1)};
}

// The ID as the bridge puts it into the watch URL.
QString encoded(const QString &id) {
    // Everything but letters, digits and - . _ ~ is escaped, the percent sign too: "a&list=b"
    // becomes "a%26list%3Db" and "50%2Foff" becomes "50%252Foff".
    return QString::fromLatin1(id.toUtf8().toPercentEncoding());
}

// A request of its own (curl) that prints only the status it was answered with, so many can
// run at once.
std::unique_ptr<QProcess> startStatusRequest(const QString &url) {
    // Returns while curl is still running. The caller must keep the pointer until it has waited,
    // since destroying a QProcess kills its process.
    auto curl = std::make_unique<QProcess>();
    curl->start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("--noproxy"), QStringLiteral("*"),
                                         QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-w"),
                                         QStringLiteral("%{http_code}"), url});
    return curl;
}

}  // namespace

// Qt Test runs the slots in the order they are declared, on one object, so the site, the shared
// bridge and its run records carry over from test to test. A new test that uses the shared bridge
// must not assume that an ID is still unresolved or that the logs are empty.
class TestBridge : public QObject {
    Q_OBJECT

    QTemporaryDir m_catalog, m_tools;
    // Declared after the folders, and the bridge after the site, so destruction runs the other
    // way: the bridge stops first, then the site it relays from, then the files both use are
    // removed.
    std::unique_ptr<LocalService> m_site, m_bridge;
    // The watch URL keeps its {id} placeholder for the bridge to fill in. m_state is the folder
    // where the shared bridge's counting resolver leaves its "runs" and "peaks".
    QString m_watchUrl, m_state;

    // A bridge of its own in front of the site, through the given resolver.
    std::unique_ptr<LocalService> bridgeThrough(const QString &resolver) {
        return std::make_unique<LocalService>(LocalService::Bridge{m_watchUrl, resolver});
    }

    // A fresh folder holding the counting resolver; its records land beside it.
    QString countingResolver(const QString &name) {
        // Each caller needs a name of its own: the script finds its folder from its own path and
        // appends to the records there, so two bridges sharing a name would add up their runs.
        const QString dir = m_tools.filePath(name);
        QDir().mkpath(dir);
        return writeScript(QDir(dir).filePath(QStringLiteral("yt-dlp")), kCountingResolver);
    }

private slots:
    // The site has to be up before the bridge is made, because the watch URL contains the site's
    // origin, known only once it runs. A failure here makes Qt Test skip the tests instead of
    // failing them one by one.
    void initTestCase() {
        // The tool's name is the failure message, so a machine lacking one says which. flock is
        // needed by the counting resolver, whose counters are updated by several runs at once.
        for (const char *tool : {"yt-dlp", "curl", "flock", "ffmpeg"})
            QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(), tool);
        QVERIFY(MakeClip(m_catalog.filePath(kId + QStringLiteral(".mp4")), 2));
        QVERIFY(LocalService::writeTitle(m_catalog.path(), kId, kTitle));
        m_site = std::make_unique<LocalService>(m_catalog.path());
        QVERIFY2(m_site->isRunning(), qPrintable(m_site->errorString()));
        m_watchUrl = m_site->origin() + QStringLiteral("/watch?v={id}");
        const QString resolver = countingResolver(QStringLiteral("main"));
        m_state = QFileInfo(resolver).path();
        m_bridge = bridgeThrough(resolver);
        QVERIFY2(m_bridge->isRunning(), qPrintable(m_bridge->errorString()));
    }

    void loadPlaysAndRecordsTheTitleWithOneResolve() {
        m_bridge->useAsOrigins();
        Panel p;
        MessageBoxCatcher boxes;
        // Connected before the Load, so a movie that starts early is still counted.
        QSignalSpy started(p.movie(), &CShockwaveflash1::movieStarted);
        p.load(kId);
        QCOMPARE(boxes.take(), QStringList());
        // wait() sees only signals that arrive after it is called; the count covers a start that
        // came before.
        QVERIFY(started.wait(20000) || started.count() > 0);
        // The media came from the site, relayed by the bridge.
        QTRY_VERIFY_WITH_TIMEOUT(m_site->countRequests(QStringLiteral("GET /v/") + kId) > 0, 10000);
        QCOMPARE(p.recorded(), 1);
        // yt-dlp 2023's HTML5 extractor numbers the videos of a page, even a single one.
        const QString title = p.rows()->topLevelItem(0)->text(1);
        QVERIFY2(title == kTitle || title == kTitle + QStringLiteral(" (1)"), qPrintable(title));
        QVERIFY(m_bridge->countRequests(QStringLiteral("GET /v/") + kId) > 0);
        // The Load asks the bridge for both the feed and the movie, yet the resolver ran once: the
        // later request used the answer of the earlier one.
        QCOMPARE(lines(m_state + QStringLiteral("/runs")).filter(QStringLiteral("v=") + kId).size(), 1);
    }

    void movieRouteTakesRanges() {
        QCOMPARE(get(m_bridge->origin() + QStringLiteral("/feeds/api/videos/") + kId).status, 200);
        // Relayed, never redirected: a media URL the player followed would be out of the bridge's sight.
        const QByteArray clip = readFile(m_catalog.filePath(kId + QStringLiteral(".mp4")));
        const Answer whole = get(m_bridge->origin() + QStringLiteral("/v/") + kId + QStringLiteral("?version=3"));
        QCOMPARE(whole.status, 200);
        QCOMPARE(whole.location, QString());
        QCOMPARE(whole.body, clip);
        const Answer part = get(m_bridge->origin() + QStringLiteral("/v/") + kId + QStringLiteral("?version=3"),
                                {QStringLiteral("-r"), QStringLiteral("1000-1499")});
        // A byte range includes both ends, so 1000-1499 is 500 bytes, the same as mid(1000, 500).
        QCOMPARE(part.status, 206);
        QCOMPARE(part.body, clip.mid(1000, 500));
    }

    // Uses a new bridge because the shared one may already hold an answer for this ID, and then
    // nothing would be resolved. All three requests are started before the first is waited for, so
    // they can overlap.
    void requestsForOneIdAtOnceShareOneResolve() {
        const QString resolver = countingResolver(QStringLiteral("shared"));
        auto bridge = bridgeThrough(resolver);
        QVERIFY2(bridge->isRunning(), qPrintable(bridge->errorString()));
        std::vector<std::unique_ptr<QProcess>> requests;
        for (int i = 0; i < 3; ++i) {
            requests.push_back(startStatusRequest(bridge->origin() + QStringLiteral("/feeds/api/videos/") + kId));
        }
        for (auto &curl : requests) {
            QVERIFY(curl->waitForFinished(60000));
            QCOMPARE(curl->readAllStandardOutput(), QByteArray("200"));
        }
        QCOMPARE(lines(QFileInfo(resolver).path() + QStringLiteral("/runs")).size(), 1);
    }

    // A media URL that says when it expires is kept for half its remaining life, then resolved
    // once more.
    void expiringMediaUrlIsResolvedOnceMore() {
        const QString runs = m_tools.filePath(QStringLiteral("expiring.runs"));
        const QByteArray media = (m_site->origin() + QStringLiteral("/v/") + kId).toUtf8();
        // The stub's media URL expires 20 seconds after each run, so the bridge keeps it for about
        // 10. The raw string ends in an opening quote that the text after the URL closes; printf
        // gets the URL and the time as its two arguments.
        auto bridge = bridgeThrough(writeScript(
            m_tools.filePath(QStringLiteral("expiring")),
            stub("echo run >>'" + runs.toUtf8() + "'\n" +
                 R"(printf '{"title": "t", "url": "%s?expire=%d"}\n' ')" + media + "' $(( $(date +%s) + 20 ))")));
        QVERIFY2(bridge->isRunning(), qPrintable(bridge->errorString()));
        const QString movie = bridge->origin() + QStringLiteral("/v/") + kId + QStringLiteral("?version=3");
        QCOMPARE(get(bridge->origin() + QStringLiteral("/feeds/api/videos/") + kId).status, 200);
        const Answer first = get(movie);
        QCOMPARE(first.status, 200);
        // The query is in the site's log only if the bridge fetched the very URL the resolver
        // named.
        QVERIFY(m_site->countRequests(QStringLiteral("GET /v/") + kId + QStringLiteral("?expire=")) > 0);
        QCOMPARE(lines(runs).size(), 1);
        // Every poll is a request for the movie, and the first one after the 10 seconds are over
        // causes the second run. The 40 seconds leave room for slow machines.
        QTRY_VERIFY_WITH_TIMEOUT(get(movie).status == 200 && lines(runs).size() > 1, 40000);
        // The second URL has a fresh 20 seconds, so the request that brought the second run must
        // not have caused a third.
        QCOMPARE(lines(runs).size(), 2);
    }

    // Media whose host wants headers of its own is relayed with them, ranges and all; when the
    // host refuses the URL, the bridge resolves once more.
    void mediaNeedingHeadersIsRelayed() {
        // The stub appends its line before counting, so the first run sees 1 and names
        // Expired0001, and later runs name the clip. The feed request takes the first answer and
        // succeeds, as it needs no media; only the movie request finds out that the site refuses
        // the URL.
        const QString runs = m_tools.filePath(QStringLiteral("relayed.runs"));
        const QByteArray site = m_site->origin().toUtf8();
        // The first run names media the site lacks, as an expired URL would; the next the clip.
        auto bridge = bridgeThrough(writeScript(
            m_tools.filePath(QStringLiteral("relayed")),
            stub("echo run >>'" + runs.toUtf8() + "'\n"
                 "[ $(wc -l <'" + runs.toUtf8() + "') = 1 ] && media=Expired0001 || media=" + kId.toUtf8() + "\n" +
                 R"(printf '{"title": "t", "url": "%s/v/%s", "http_headers": {"User-Agent": "ResolverSaid/1.0", "X-Token": "s"}}\n' ')" +
                 site + "' \"$media\"")));
        QVERIFY2(bridge->isRunning(), qPrintable(bridge->errorString()));
        QCOMPARE(get(bridge->origin() + QStringLiteral("/feeds/api/videos/") + kId).status, 200);
        const QByteArray clip = readFile(m_catalog.filePath(kId + QStringLiteral(".mp4")));
        const QString movie = bridge->origin() + QStringLiteral("/v/") + kId + QStringLiteral("?version=3");
        const Answer part = get(movie, {QStringLiteral("-r"), QStringLiteral("1000-1499")});
        QCOMPARE(part.status, 206);
        QCOMPARE(part.body, clip.mid(1000, 500));
        // One run for the feed and one after the refusal. The client saw only the 206, not the
        // failed attempt.
        QCOMPARE(lines(runs).size(), 2);
        const Answer whole = get(movie);
        QCOMPARE(whole.status, 200);
        QCOMPARE(whole.body, clip);
        // The second answer is kept: the full request is served without another run.
        QCOMPARE(lines(runs).size(), 2);
        // Two relayed requests for the clip, the range and the whole, and below one for the
        // expired name, each with the resolver's User-Agent instead of curl's. Polled because a
        // log line may arrive after the answer.
        QTRY_COMPARE_WITH_TIMEOUT(m_site->countRequests(QStringLiteral("GET /v/") + kId + QStringLiteral(" \"ResolverSaid/1.0\" ")), 2, 10000);
        QCOMPARE(m_site->countRequests(QStringLiteral("GET /v/Expired0001 \"ResolverSaid/1.0\" ")), 1);
        // And the player plays it through the relay.
        bridge->useAsOrigins();
        Panel p;
        MessageBoxCatcher boxes;
        QSignalSpy started(p.movie(), &CShockwaveflash1::movieStarted);
        p.load(kId);
        QCOMPARE(boxes.take(), QStringList());
        QVERIFY(started.wait(20000) || started.count() > 0);
        QCOMPARE(p.recorded(), 1);
        QCOMPARE(lines(runs).size(), 2);
    }

    // Each ID holds characters that mean something in a URL: a second parameter, a path that
    // climbs, an escape that must not be decoded once too often, and a user part and fragment that
    // could change the host.
    void idReachesTheSiteOnlyEncoded_data() {
        QTest::addColumn<QString>("id");
        QTest::newRow("ampersand and equals") << QStringLiteral("a&list=b");
        QTest::newRow("slash") << QStringLiteral("x/../../y");
        QTest::newRow("percent") << QStringLiteral("50%2Foff");
        QTest::newRow("host") << QStringLiteral("@evil.example:80#");
    }
    void idReachesTheSiteOnlyEncoded() {
        QFETCH(QString, id);
        // The shared resolver has earlier runs on record; mid() below skips them, and what remains
        // must be exactly one run.
        const QStringList runsBefore = lines(m_state + QStringLiteral("/runs"));
        const int pagesBefore = m_site->countRequests(QStringLiteral("GET /watch"));
        QCOMPARE(get(m_bridge->origin() + QStringLiteral("/feeds/api/videos/") + encoded(id)).status, 404);
        const QString url = m_site->origin() + QStringLiteral("/watch?v=") + encoded(id);
        // The script records its last two arguments. The "--" ends yt-dlp's options, so the URL
        // after it cannot be read as one.
        QCOMPARE(lines(m_state + QStringLiteral("/runs")).mid(runsBefore.size()),
                 QStringList{QStringLiteral("-- ") + url});
        QTRY_COMPARE_WITH_TIMEOUT(m_site->countRequests(QStringLiteral("GET /watch")), pagesBefore + 1, 10000);
        // The space after the ID is part of the check: it ends the request target, so nothing may
        // follow the encoded ID.
        QVERIFY(m_site->requestLines().last().startsWith(QStringLiteral("GET /watch?v=") + encoded(id) +
                                                         QStringLiteral(" ")));
    }

    // A 404 is for a resolver that reports the video as missing; output that cannot be used, a
    // crash or a resolver that cannot be run gives 502. "gone after start" also exits with 1, but
    // without the message, so the exit code alone does not make a 404.
    void unknownOrBrokenResolvesShowTheFetchMessage_data() {
        QTest::addColumn<QByteArray>("resolver");  // empty: the real one, through the site
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("status");
        QTest::newRow("not on the site") << QByteArray() << QStringLiteral("NoSuchVid01") << 404;
        QTest::newRow("resolver says no video") << stub("echo 'ERROR: [generic] Video unavailable' >&2; exit 1")
                                                << QStringLiteral("StubbedId01") << 404;
        QTest::newRow("garbage") << stub("echo 'this is not JSON'") << QStringLiteral("StubbedId02") << 502;
        QTest::newRow("no media URL") << stub("echo '{\"title\": \"t\"}'") << QStringLiteral("StubbedId03") << 502;
        QTest::newRow("file URL") << stub("echo '{\"title\": \"t\", \"url\": \"file:///etc/passwd\"}'")
                                  << QStringLiteral("StubbedId04") << 502;
        QTest::newRow("needs cookies")
            << stub("echo '{\"title\": \"t\", \"url\": \"http://127.0.0.1:9/x\", \"cookies\": \"a=b; Domain=127.0.0.1\"}'")
            << QStringLiteral("StubbedId05") << 502;
        QTest::newRow("crashes") << stub("kill -SEGV $$") << QStringLiteral("StubbedId06") << 502;
        QTest::newRow("gone after start") << stub("rm -- \"$0\"; exit 1") << QStringLiteral("StubbedId07") << 502;
    }
    // Whatever the status, the user gets the same message and nothing is recorded; the status is
    // told apart in the bridge's log. The ID doubles as the stub's file name, so each row needs a
    // different one.
    void unknownOrBrokenResolvesShowTheFetchMessage() {
        QFETCH(QByteArray, resolver);
        QFETCH(QString, id);
        QFETCH(int, status);
        std::unique_ptr<LocalService> own;
        LocalService *bridge = m_bridge.get();
        if (!resolver.isEmpty()) {
            own = bridgeThrough(writeScript(m_tools.filePath(id), resolver));
            QVERIFY2(own->isRunning(), qPrintable(own->errorString()));
            bridge = own.get();
        }
        // The stub deletes itself on its first resolve. This request uses that up under another
        // ID, so the Load meets a resolver that can no longer be started, and the counts for its
        // own ID stay untouched.
        if (QTest::currentDataTag() == QByteArray("gone after start"))  // the first run removes it
            QCOMPARE(get(bridge->origin() + QStringLiteral("/feeds/api/videos/Warmup00001")).status, 502);
        bridge->useAsOrigins();
        Panel p;
        MessageBoxCatcher boxes;
        p.load(id);
        QCOMPARE(boxes.take(), QStringList{kFetchMessage});
        QCOMPARE(p.recorded(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(bridge->countRequests(QStringLiteral("GET /feeds/api/videos/%1 ").arg(id)) == 1, 10000);
        QVERIFY(bridge->requestLines().filter(QStringLiteral("GET /feeds/api/videos/%1 ").arg(id)).first().endsWith(
            QStringLiteral(" %1").arg(status)));
        // Once the feed has failed, the movie itself must not be fetched.
        QCOMPARE(bridge->countRequests(QStringLiteral("GET /v/") + id), 0);
        // The reason is logged with the resolve. Load asks the feed and the movie's HEAD at once:
        // one resolve serves both, unless it failed before the second arrived (a failure is
        // never kept), which a resolver that cannot even start does.
        const QStringList resolves = bridge->requestLines().filter(QStringLiteral("RESOLVE %1 ").arg(id));
        QVERIFY2(resolves.size() == 1 || resolves.size() == 2, qPrintable(resolves.join(u'\n')));
        for (const QString &line : resolves) {
            QVERIFY2(line.startsWith(QStringLiteral("RESOLVE %1 %2 ").arg(id).arg(status)), qPrintable(line));
            QVERIFY2(line.contains(QStringLiteral(" error=")), qPrintable(line));
        }
    }

    // Waits the bridge's whole 25 s once: the resolver and the child it started are killed.
    void hangingResolverIsStoppedWith504() {
        // The stub starts a second sleep in the background and writes down its process ID. Killing
        // the script alone would leave that child running for ten minutes.
        const QString pidFile = m_tools.filePath(QStringLiteral("child.pid"));
        auto bridge = bridgeThrough(writeScript(
            m_tools.filePath(QStringLiteral("hangs")),
            stub(QByteArray("sleep 600 & echo $! >'") + pidFile.toUtf8() + "'; sleep 600")));
        QVERIFY2(bridge->isRunning(), qPrintable(bridge->errorString()));
        bridge->useAsOrigins();
        Panel p;
        MessageBoxCatcher boxes;
        p.load(QStringLiteral("HangingId01"));
        QCOMPARE(boxes.take(), QStringList{kFetchMessage});
        QCOMPARE(p.recorded(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(bridge->countRequests(QStringLiteral("GET /feeds/api/videos/HangingId01 ")) == 1, 10000);
        QVERIFY(bridge->requestLines().filter(QStringLiteral("GET /feeds/")).first().endsWith(QStringLiteral(" 504")));
        bool ok = false;
        const qint64 child = lines(pidFile).value(0).toLongLong(&ok);
        // An empty or unreadable file gives 0 and ok false, which stops the test before the check
        // below could pass on a process that was never started.
        QVERIFY(ok && child > 0);
        QTRY_VERIFY_WITH_TIMEOUT(!processAlive(child), 10000);
    }

    // A %1 stands for the port of the service being asked, filled in by the test; rows without it
    // are sent as they are. The empty row sends no header of its own, so curl names the real
    // address and the request goes through.
    void foreignHostIsRefused_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("status");
        QTest::newRow("own address") << QString() << 200;
        QTest::newRow("a web name") << QStringLiteral("evil.example") << 403;
        QTest::newRow("a web name, same port") << QStringLiteral("evil.example:%1") << 403;
        QTest::newRow("another port") << QStringLiteral("127.0.0.1:1") << 403;
        QTest::newRow("a name ending in ours") << QStringLiteral("x127.0.0.1:%1") << 403;
    }
    void foreignHostIsRefused() {
        QFETCH(QString, host);
        QFETCH(int, status);
        QStringList extra;
        // Takes the service as a parameter because bridge and site listen on different ports, and
        // the "same port" rows mean something only with the port of the one asked.
        auto hostOf = [&](const LocalService &s) {
            return QStringLiteral("Host: ") + (host.contains(QStringLiteral("%1")) ? host.arg(s.port()) : host);
        };
        if (!host.isEmpty()) extra << QStringLiteral("-H") << hostOf(*m_bridge);
        const int runsBefore = lines(m_state + QStringLiteral("/runs")).size();
        QCOMPARE(get(m_bridge->origin() + QStringLiteral("/feeds/api/videos/") + kId, extra).status, status);
        if (!host.isEmpty()) extra.last() = hostOf(*m_site);
        QCOMPARE(get(m_site->origin() + QStringLiteral("/v/") + kId, extra).status, status);
        // A refused request must be turned away before it costs a resolve. The accepted row is
        // left out, since it may or may not need one, depending on what the bridge still holds.
        if (status == 403) QCOMPARE(lines(m_state + QStringLiteral("/runs")).size(), runsBefore);
    }

    // Twelve different IDs, Burst000000 to Burst000011, so no request can share another's resolve.
    // The site has none of them: a request that gets a resolve ends in 404, and one beyond what
    // the bridge takes on gets 503.
    void burstNeverRunsMoreResolversThanTheCap() {
        const QString resolver = countingResolver(QStringLiteral("burst"));
        auto bridge = bridgeThrough(resolver);
        QVERIFY2(bridge->isRunning(), qPrintable(bridge->errorString()));
        std::vector<std::unique_ptr<QProcess>> burst;
        for (int i = 0; i < 12; ++i) {
            burst.push_back(startStatusRequest(bridge->origin() +
                                               QStringLiteral("/feeds/api/videos/Burst%1").arg(i, 6, 10, QLatin1Char('0'))));
        }
        QMap<int, int> statuses;
        for (auto &curl : burst) {
            QVERIFY(curl->waitForFinished(120000));
            ++statuses[curl->readAllStandardOutput().toInt()];
        }
        // keys() is sorted and has each status once, so this demands that both occur and that no
        // other does, a failed curl's 0 included.
        QCOMPARE(statuses.keys(), (QList<int>{404, 503}));
        int peak = 0;
        for (const QString &n : lines(QFileInfo(resolver).path() + QStringLiteral("/peaks"))) peak = qMax(peak, n.toInt());
        // Each run records how many were under way when it began, counted under a lock, so the
        // largest is the true peak. At least 2 is asked for because a bridge resolving one at a
        // time would keep under the cap without testing it.
        QVERIFY2(peak >= 2 && peak <= kMaxResolves, qPrintable(QString::number(peak)));
        // If seven requests end in 404, the resolver ran seven times: those answered 503 never
        // started it.
        QCOMPARE(statuses[404], lines(QFileInfo(resolver).path() + QStringLiteral("/runs")).size());
    }

    // The int() casts are needed because Qt Test wants the exact type of the column. The .title
    // file exists from initTestCase, which runs before this, and serves as a file without the
    // execute bit.
    void refusesToStartWithoutAUsableResolver_data() {
        QTest::addColumn<QString>("resolver");
        QTest::addColumn<int>("status");
        QTest::newRow("missing") << m_tools.filePath(QStringLiteral("no-such-resolver")) << int(kExitResolverMissing);
        QTest::newRow("not on PATH") << QStringLiteral("no-such-resolver-anywhere") << int(kExitResolverMissing);
        QTest::newRow("not executable") << m_catalog.filePath(kId + QStringLiteral(".title")) << int(kExitResolverMissing);
        QTest::newRow("does not run") << writeScript(m_tools.filePath(QStringLiteral("broken")), "#!/bin/sh\nexit 3\n")
                                      << int(kExitResolverBroken);
    }
    // Runs the program directly, as its exit code and both output streams are what is checked. A
    // service that accepted the resolver would keep running and fail the wait instead.
    void refusesToStartWithoutAUsableResolver() {
        QFETCH(QString, resolver);
        QFETCH(int, status);
        QProcess service;
        service.start(QStringLiteral(ZEMBRIN_SERVICE_BIN),
                      {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--bridge"), QStringLiteral("--resolver"),
                       resolver});
        QVERIFY(service.waitForFinished(30000));
        QCOMPARE(service.exitCode(), status);
        QCOMPARE(service.readAllStandardOutput(), QByteArray());  // no port: nothing listens
        const QStringList err = QString::fromUtf8(service.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // One line only, naming both the option and the value given, so the user can tell what to
        // correct.
        QCOMPARE(err.size(), 1);
        QVERIFY2(err.first().contains(resolver) && err.first().contains(QStringLiteral("--resolver")), qPrintable(err.first()));
    }
};

// Supplies main(), which creates the application object and runs the slots. The moc output is
// included below because the Q_OBJECT class is defined in this source file rather than in a
// header.
QTEST_MAIN(TestBridge)
#include "test_bridge.moc"
