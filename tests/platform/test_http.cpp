// The generic GET against the local video service.
#include <QTemporaryDir>
#include <QTest>

#include <vector>

#include "platform/Http.h"
#include "support/LocalService.h"

namespace {
// Keeps the size of each delivery beside the joined bytes, so a test can check how the body was
// cut as well as what it held.
struct Received {
    QByteArray body;
    std::vector<std::size_t> sizes;
};

// The callback returns true to go on with the transfer. It writes into r by reference, so r has to
// outlive the request.
HttpResult get(const LocalService &service, const QString &path, Received &r, HttpOptions options = {}) {
    const QByteArray url = (service.origin() + path).toUtf8();
    return HttpGet(url, options, [&r](const char *data, std::size_t size) {
        r.body.append(data, static_cast<qsizetype>(size));
        r.sizes.push_back(size);
        return true;
    });
}
}  // namespace

class TestHttp : public QObject {
    Q_OBJECT
    QTemporaryDir m_catalog;
    QByteArray m_big;

private slots:
    void initTestCase() {
        // Counting numbers make the content differ from place to place, so a chunk lost, repeated
        // or swapped shows up in the comparison.
        for (int i = 0; m_big.size() < 100000; ++i) m_big += QByteArray::number(i) + ' ';
        QVERIFY(LocalService::writeFeed(m_catalog.path(), QStringLiteral("big"), m_big));
    }

    void fullChunksButTheLast() {
        LocalService service(m_catalog.path());
        QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
        Received r;
        const HttpResult result = get(service, QStringLiteral("/feeds/api/videos/big"), r);
        QVERIFY(!result.failed);
        QCOMPARE(result.status, 200L);
        QCOMPARE(r.body, m_big);
        // Rounds up to whole chunks: 100000 bytes would give 97 full ones of 1024 and a last one
        // of 672, 98 in all.
        QCOMPARE(r.sizes.size(), static_cast<std::size_t>((m_big.size() + 1023) / 1024));
        // Written as i + 1 < size because size() is unsigned, and size() - 1 would wrap to a huge
        // number if nothing had arrived.
        for (std::size_t i = 0; i + 1 < r.sizes.size(); ++i) QCOMPARE(r.sizes[i], kHttpChunkSize);
    }

    void otherStatusHandsOnNothing() {
        LocalService service(m_catalog.path(), QStringLiteral("status:503"));
        QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
        Received r;
        const HttpResult result = get(service, QStringLiteral("/feeds/api/videos/big"), r);
        // An answer with an error status is still a completed request: failed stays false, the
        // status tells the story, and the body is kept from the callback.
        QVERIFY(!result.failed);
        QCOMPARE(result.status, 503L);
        QVERIFY(r.sizes.empty());
    }

    void callerStops() {
        LocalService service(m_catalog.path());
        QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
        int calls = 0;
        // Returns true twice and false on the third call. The body needs far more chunks than
        // that, so the stop falls in the middle of the transfer.
        const HttpResult result = HttpGet((service.origin() + "/feeds/api/videos/big").toUtf8(), {},
                                          [&calls](const char *, std::size_t) { return ++calls < 3; });
        QVERIFY(result.failed);
        QCOMPARE(calls, 3);
        QVERIFY(result.error != 0 && !result.errorText.isEmpty());
    }

    void userAgentAndRedirectCap() {
        LocalService service(m_catalog.path(), QStringLiteral("redirect-loop"));
        QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
        HttpOptions options;
        options.userAgent = "agent/1";
        options.maxRedirects = 3;
        Received r;
        const HttpResult result = get(service, QStringLiteral("/feeds/api/videos/big"), r, options);
        QVERIFY(result.failed);
        QVERIFY(r.sizes.empty());
        QVERIFY(service.waitForRequests(4));
        // Leaves time for a fifth request to reach the log, which waitForRequests(4) alone would
        // not notice.
        QTest::qWait(100);
        const QStringList lines = service.requestLines();
        QCOMPARE(lines.size(), 4);  // the first request and three redirects
        // The agent must appear on the redirected requests too, not just on the first.
        for (const QString &line : lines) QVERIFY2(line.contains("\"agent/1\" 302"), qPrintable(line));
    }
};

QTEST_GUILESS_MAIN(TestHttp)
#include "test_http.moc"
