// The bridge's cache of resolves, driven directly with resolves of the test's own making: how
// long a good answer is kept, that a failure is not, and the cap on resolves at once.
#include <QTest>

#include <atomic>
#include <condition_variable>
#include <ctime>
#include <future>
#include <mutex>
#include <vector>

#include "bridge/ResolveCache.h"

namespace {
using namespace std::chrono;
constexpr long long kNow = 1700000000;  // a Unix time to count URL lifetimes from

// The URL carries no expiry, so by the first row of the lifetime test it is kept for five minutes,
// far longer than repeated lookups within a test take.
Resolved good(const std::string &url = "http://127.0.0.1:9/media") {
    Resolved r;
    r.status = 200;
    r.title = "t";
    r.mediaUrl = url;
    return r;
}

// Resolves that wait until released, counting how many are under way.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    // Both counters change only under the mutex; peak keeps the highest value that running has
    // reached.
    int running = 0, peak = 0;
    bool open = false;

    Resolved pass() {
        std::unique_lock<std::mutex> lock(mutex);
        peak = std::max(peak, ++running);
        changed.notify_all();
        changed.wait(lock, [this] { return open; });
        --running;
        return good();
    }
    bool waitForRunning(int n, seconds within = seconds(60)) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, within, [&] { return running >= n; });
    }
    void release() {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        changed.notify_all();
    }
};
}  // namespace

class TestResolveCache : public QObject {
    Q_OBJECT

private slots:
    // Half the remaining life, rounded down and capped at 300 seconds: 101 s left gives 50, while
    // 3600 s would give 1800 and so yields 300. A time already past gives 0, and an unreadable one
    // counts as no expiry.
    void expiringUrlIsKeptForHalfItsLife_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("seconds");
        const QString host = QStringLiteral("https://media.example/videoplayback");
        QTest::newRow("no expiry: five minutes") << host + QStringLiteral("?id=1") << 300;
        QTest::newRow("expires in 100 s") << host + QStringLiteral("?expire=%1&id=1").arg(kNow + 100) << 50;
        QTest::newRow("expires in 101 s") << host + QStringLiteral("?id=1&expire=%1").arg(kNow + 101) << 50;
        QTest::newRow("expiry in the path") << host + QStringLiteral("/expire/%1/id/1").arg(kNow + 240) << 120;
        QTest::newRow("expires in an hour: five minutes") << host + QStringLiteral("?expire=%1").arg(kNow + 3600) << 300;
        QTest::newRow("already expired") << host + QStringLiteral("?expire=%1").arg(kNow - 10) << 0;
        QTest::newRow("not a time") << host + QStringLiteral("?expire=soon") << 300;
    }
    void expiringUrlIsKeptForHalfItsLife() {
        QFETCH(QString, url);
        QFETCH(int, seconds);
        // The column variable hides the chrono type of the same name, hence the full
        // qualification.
        QCOMPARE(duration_cast<std::chrono::seconds>(ResolveCache::KeepFor(url.toStdString(), kNow)).count(), seconds);
    }

    void goodAnswerIsKeptAndFailureTriedAgain_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("runs");  // after three lookups
        QTest::newRow("good: one run") << 200 << 1;
        QTest::newRow("not found: every time") << 404 << 3;
        QTest::newRow("resolver broken: every time") << 502 << 3;
    }
    void goodAnswerIsKeptAndFailureTriedAgain() {
        QFETCH(int, status);
        QFETCH(int, runs);
        std::atomic<int> ran{0};
        ResolveCache cache([&](const std::string &, int, const std::string &) {
            ++ran;
            return status == 200 ? good() : Resolved::Failure(status, "no");
        });
        for (int i = 0; i < 3; ++i) QCOMPARE(cache.Lookup("abc").status, status);
        QCOMPARE(ran.load(), runs);
    }

    void forgottenAnswerIsResolvedAgain() {
        std::atomic<int> ran{0};
        ResolveCache cache([&](const std::string &, int, const std::string &) {
            ++ran;
            return good();
        });
        QCOMPARE(cache.Lookup("abc").status, 200);
        cache.Forget("abc");
        QCOMPARE(cache.Lookup("abc").status, 200);
        QCOMPARE(ran.load(), 2);
    }

    // Another cap of a kept ID is answered by reuse from that resolve: no run, the same
    // generation, kept beside it; a failure of one drops both (and older resolves), so the next
    // lookup runs afresh under its cap. When reuse cannot tell, the cap is resolved as before.
    void anotherCapReusesTheKeptResolve() {
        std::vector<std::pair<std::string, int>> runs;
        std::vector<std::string> reusedFrom;
        ResolveCache cache(
            [&](const std::string &id, int cap, const std::string &) {
                runs.emplace_back(id, cap);
                return good("http://127.0.0.1:9/" + id + std::to_string(cap));
            },
            [&](const std::string &id, const Resolved &kept, int cap) -> std::optional<Resolved> {
                reusedFrom.push_back(kept.mediaUrl);
                if (id == "declines") return std::nullopt;
                Resolved r = kept;
                r.mediaUrl = "http://127.0.0.1:9/" + id + std::to_string(cap) + "-kept";
                return r;
            });
        const Resolved first = cache.Lookup("a", 360);
        const Resolved other = cache.Lookup("a", 1080);
        QCOMPARE(other.mediaUrl, std::string("http://127.0.0.1:9/a1080-kept"));
        QCOMPARE(other.generation, first.generation);
        QCOMPARE(cache.Lookup("a", 1080).mediaUrl, other.mediaUrl);
        QCOMPARE(reusedFrom, (std::vector<std::string>{"http://127.0.0.1:9/a360"}));
        QCOMPARE(runs.size(), size_t(1));

        cache.Forget("a", other.generation);
        QCOMPARE(cache.Lookup("a", 1080).mediaUrl, std::string("http://127.0.0.1:9/a1080"));
        QCOMPARE(cache.Lookup("a", 360).mediaUrl, std::string("http://127.0.0.1:9/a360-kept"));

        cache.Lookup("declines", 360);
        const Resolved newer = cache.Lookup("declines", 720);
        QCOMPARE(newer.mediaUrl, std::string("http://127.0.0.1:9/declines720"));
        // A failed resolve takes the older ones with it: their addresses are older still.
        cache.Forget("declines", newer.generation);
        cache.Lookup("declines", 360);
        QCOMPARE(runs, (std::vector<std::pair<std::string, int>>{
                           {"a", 360}, {"a", 1080}, {"declines", 360}, {"declines", 720}, {"declines", 360}}));
    }

    // A cap asked for while another cap's resolve of the ID is under way waits for that resolve
    // and is answered from it: a Load's title lookup and its movie, asked at once under
    // different caps, run the resolver once.
    void anotherCapWaitsForTheResolveUnderWay() {
        Gate gate;
        std::atomic_int runs{0};
        ResolveCache cache(
            [&](const std::string &, int, const std::string &) {
                ++runs;
                return gate.pass();
            },
            [](const std::string &, const Resolved &kept, int cap) -> std::optional<Resolved> {
                Resolved r = kept;
                r.mediaUrl += "-kept" + std::to_string(cap);
                return r;
            });
        auto title = std::async(std::launch::async, [&] { return cache.Lookup("a", 0); });
        const bool first = gate.waitForRunning(1);
        auto movie = std::async(std::launch::async, [&] { return cache.Lookup("a", 360); });
        // A second run would be under way within this while; none must come.
        const bool second = gate.waitForRunning(2, seconds(1));
        gate.release();
        QVERIFY(first);
        QVERIFY(!second);
        QCOMPARE(title.get().status, 200);
        QCOMPARE(movie.get().mediaUrl, std::string("http://127.0.0.1:9/media-kept360"));
        QCOMPARE(runs.load(), 1);
    }

    // A resolve whose addresses are past keeping answers no other cap.
    void anExpiredResolveIsNotReused() {
        int runs = 0, reuses = 0;
        ResolveCache cache(
            [&](const std::string &, int, const std::string &) {
                ++runs;
                return good("http://127.0.0.1:9/media?expire=" + std::to_string(std::time(nullptr) - 10));
            },
            [&](const std::string &, const Resolved &kept, int) -> std::optional<Resolved> {
                ++reuses;
                return kept;
            });
        cache.Lookup("a", 360);
        cache.Lookup("a", 1080);
        QCOMPARE(runs, 2);
        QCOMPARE(reuses, 0);
    }

    // Four resolves run at once; a fifth ID meanwhile is refused with 503 and runs nothing.
    void fourResolvesAtOnceAndNoMore() {
        Gate gate;
        std::atomic<int> ran{0};
        ResolveCache cache([&](const std::string &, int, const std::string &) {
            ++ran;
            return gate.pass();
        });
        std::vector<std::future<Resolved>> first;
        for (int i = 0; i < 4; ++i)
            first.push_back(std::async(std::launch::async, [&cache, i] { return cache.Lookup("id" + std::to_string(i)); }));
        const bool allRunning = gate.waitForRunning(4);
        auto fifth = std::async(std::launch::async, [&cache] { return cache.Lookup("id4"); });
        const bool fifthAnswered = fifth.wait_for(seconds(60)) == std::future_status::ready;
        gate.release();  // before any check, so no thread is left waiting
        for (auto &f : first) QCOMPARE(f.get().status, 200);
        QVERIFY2(allRunning, "four resolves did not run at once");
        QVERIFY(fifthAnswered);
        QCOMPARE(fifth.get().status, 503);
        QCOMPARE(gate.peak, 4);
        QCOMPARE(ran.load(), 4);
    }

    // Requests for an ID being resolved wait for that one resolve.
    void lookupsOfOneIdShareOneResolve() {
        Gate gate;
        std::atomic<int> ran{0};
        ResolveCache cache([&](const std::string &, int, const std::string &) {
            ++ran;
            return gate.pass();
        });
        auto first = std::async(std::launch::async, [&cache] { return cache.Lookup("same"); });
        const bool running = gate.waitForRunning(1);
        std::vector<std::future<Resolved>> more;
        for (int i = 0; i < 6; ++i) more.push_back(std::async(std::launch::async, [&cache] { return cache.Lookup("same"); }));
        gate.release();
        QVERIFY(running);
        QCOMPARE(first.get().status, 200);
        for (auto &f : more) QCOMPARE(f.get().status, 200);
        QCOMPARE(ran.load(), 1);
    }
};

QTEST_GUILESS_MAIN(TestResolveCache)
#include "test_resolvecache.moc"
