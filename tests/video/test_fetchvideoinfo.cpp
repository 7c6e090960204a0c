// FetchVideoInfo against the local video service on a free loopback port.
#include <QTemporaryDir>
#include <QTest>

#include <curl/curl.h>

#include "platform/AppContext.h"
#include "support/DebugOutput.h"
#include "support/LocalService.h"
#include "video/TitleLookup.h"

namespace {
const QString kId = QStringLiteral("jpTitle0001");
// The quotes belong to the value because the service's log line carries the agent quoted, between
// path and status: GET, path, "agent", 200.
const QString kAgent = QStringLiteral("\"HTTP Get Youtube Application ver-1.00\"");

// The bytes a streamed body had put on the wire when the service logged the request.
qint64 sentBytes(const QString &line) {
    // The marker is six characters long, so the number starts at its position plus 6. It has to be
    // the last thing on the line, as toLongLong gives 0 when other text follows. A line with no
    // such field gives -1, which the callers' lower bounds reject.
    const qsizetype at = line.indexOf(QLatin1String(" sent="));
    return at < 0 ? -1 : line.mid(at + 6).toLongLong();
}
}  // namespace

// Drives FetchVideoInfo through real HTTP and pins its four results: 0 for a body read, 1 for a
// final status that is no success, 2 for a null text pointer and 3 for a failed transfer. Each
// test points the feed origin at its own service or at an unusable address, makes the lookup, then
// compares the returned text and, where it matters, the service's request log. Lookup options and
// DebugMode are shared by the whole process, so they are set before the call and put back after
// each test or data row.
class TestFetchVideoInfo : public QObject {
    Q_OBJECT
    QTemporaryDir m_catalog;

private slots:
    void initTestCase() {
        QVERIFY(m_catalog.isValid());
        QVERIFY(LocalService::writeTitle(m_catalog.path(), kId, QString::fromUtf8("日本語の動画タイトル")));
    }
    // Qt Test runs this after each test function and each data row, even one that a failed check
    // left early, so a small cap or short time-out cannot leak into the next. The feed origin is
    // not restored: each test sets it before its first lookup.
    void cleanup() {
        GetLookupOptions() = LookupOptions();
        GetAppContext().DebugMode = 0;
    }

    void success() {
        LocalService service(m_catalog.path());
        QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
        service.useAsOrigins();
        // Text left over from before the call shows that the result replaces the string and is not
        // appended to it.
        QString text = QStringLiteral("stale");
        QCOMPARE(FetchVideoInfo(kId, &text), 0);
        QVERIFY(text.startsWith(QLatin1String("<?xml")));
        QCOMPARE(ExtractTitle(text), QString::fromUtf8("日本語の動画タイトル"));
        QVERIFY(service.waitForRequests(1));
        QCOMPARE(service.requestLines(),
                 QStringList{QStringLiteral("GET /feeds/api/videos/%1 %2 200").arg(kId, kAgent)});
    }

    void nullTextSendsNothing() {
        LocalService service(m_catalog.path());
        QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
        service.useAsOrigins();
        QCOMPARE(FetchVideoInfo(QStringLiteral("nullPointer"), nullptr), 2);
        // A second, real lookup marks the point by which the first would have been logged.
        QString text;
        QCOMPARE(FetchVideoInfo(kId, &text), 0);
        QVERIFY(service.waitForRequests(1));
        // Gives a late log entry from the null call time to appear before the lines are counted.
        QTest::qWait(100);
        const QStringList lines = service.requestLines();
        QCOMPARE(lines.size(), 1);
        // The one logged line must be the second lookup's, not the one made with the null pointer.
        QVERIFY(lines.first().contains(kId));
    }

    void unknownId() {
        LocalService service(m_catalog.path());
        QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
        service.useAsOrigins();
        QString text = QStringLiteral("stale");
        QCOMPARE(FetchVideoInfo(QStringLiteral("noSuchVideo"), &text), 1);
        QVERIFY(text.isEmpty());
    }

    void statusLeavesBodyUnread_data() {
        QTest::addColumn<QString>("mode");
        QTest::newRow("404") << "status:404";
        QTest::newRow("500") << "status:500";
        // With no Location to follow, a 304 is the final answer and fails like a 404.
        QTest::newRow("304 without location") << "status:304";
    }
    void statusLeavesBodyUnread() {
        QFETCH(QString, mode);
        LocalService service(m_catalog.path(), mode);
        QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
        service.useAsOrigins();
        QString text = QStringLiteral("stale");
        // The 32 MiB body is far past the body cap: reading it would give 3, not 1.
        QCOMPARE(FetchVideoInfo(kId, &text), 1);
        QVERIFY(text.isEmpty());
        QVERIFY(service.waitForRequests(1, 15000));
        const QString line = service.requestLines().first();
        // The lower bound rejects a line without a sent field (-1). The upper bound is the full 32
        // MiB, 33554432 bytes: fewer sent means that the client hung up before the end.
        QVERIFY2(sentBytes(line) >= 0 && sentBytes(line) < (qint64(32) << 20), qPrintable(line));
    }

    void redirectFollowed() {
        LocalService service(m_catalog.path(), QStringLiteral("redirect"));
        QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
        service.useAsOrigins();
        QString text;
        QCOMPARE(FetchVideoInfo(kId, &text), 0);
        QCOMPARE(ExtractTitle(text), QString::fromUtf8("日本語の動画タイトル"));
        QVERIFY(service.waitForRequests(2));
        // The service logs a request when its answer has ended, so the two lines may come in
        // either order.
        QStringList lines = service.requestLines();
        lines.sort();
        QVERIFY2(lines.at(0).startsWith(QStringLiteral("GET /feeds/api/videos/%1 ").arg(kId)) &&
                     lines.at(0).endsWith(QLatin1String(" 302")),
                 qPrintable(lines.join(QLatin1Char('\n'))));
        // The full comparison also shows that the agent is sent again on the redirected request.
        QCOMPARE(lines.at(1), QStringLiteral("GET /real/feeds/api/videos/%1 %2 200").arg(kId, kAgent));
    }

    // Every failure of the transfer is 3 with an empty text. The debug-mode diagnostic tells
    // which failure it was, so a time-out cannot stand in for a cap or a reset.
    void transferFailures_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<qint64>("maxBody");
        QTest::addColumn<int>("error");
        QTest::newRow("redirect loop") << "redirect-loop" << 30000 << qint64(8 << 20) << int(CURLE_TOO_MANY_REDIRECTS);
        QTest::newRow("time-out while dripping") << "slow" << 1500 << qint64(8 << 20) << int(CURLE_OPERATION_TIMEDOUT);
        QTest::newRow("endless body, default cap") << "endless" << 30000 << qint64(8 << 20) << int(CURLE_FILESIZE_EXCEEDED);
        QTest::newRow("endless body, small cap") << "endless" << 30000 << qint64(4096) << int(CURLE_FILESIZE_EXCEEDED);
        QTest::newRow("connection closed mid-body") << "reset" << 30000 << qint64(8 << 20) << int(CURLE_PARTIAL_FILE);
    }
    void transferFailures() {
        QFETCH(QString, mode);
        QFETCH(int, timeoutMs);
        QFETCH(qint64, maxBody);
        QFETCH(int, error);
        GetLookupOptions().timeoutMs = timeoutMs;
        GetLookupOptions().maxBodyBytes = maxBody;
        LocalService service(m_catalog.path(), mode);
        QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
        service.useAsOrigins();
        // Without debug mode nothing is printed, and diagnosedError would have no error number to
        // find.
        GetAppContext().DebugMode = 1;
        QString text = QStringLiteral("stale");
        int result = -1;
        const QByteArray out = captureStdout([&] { result = FetchVideoInfo(kId, &text); });
        QCOMPARE(result, 3);
        QVERIFY(text.isEmpty());
        QCOMPARE(diagnosedError(out), error);
        QVERIFY(service.waitForRequests(1, 10000));
        // A redirect loop may log several requests; the first is enough to check the agent.
        const QString line = service.requestLines().first();
        QVERIFY(line.contains(kAgent));
        // The service saw the client stop reading a body that never ends.
        if (mode == QLatin1String("endless"))
            QVERIFY2(sentBytes(line) > 0 && sentBytes(line) < maxBody + (qint64(64) << 20), qPrintable(line));
    }

    void bodyAtCapIsRead() {
        // A body of exactly the cap is still a success.
        const QByteArray body = "<title>T</title>" + QByteArray(4096 - 16, ' ');
        QVERIFY(LocalService::writeFeed(m_catalog.path(), QStringLiteral("capExactly0"), body));
        LocalService service(m_catalog.path());
        QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
        service.useAsOrigins();
        GetLookupOptions().maxBodyBytes = 4096;
        QString text;
        QCOMPARE(FetchVideoInfo(QStringLiteral("capExactly0"), &text), 0);
        // The markup is 16 bytes and the padding 4080, together 4096. All of it is ASCII, so
        // characters and bytes count the same.
        QCOMPARE(text.size(), 4096);
        // One byte less than the body: the same feed that was just read must now fail.
        GetLookupOptions().maxBodyBytes = 4095;
        GetAppContext().DebugMode = 1;
        int result = -1;
        const QByteArray out = captureStdout([&] { result = FetchVideoInfo(QStringLiteral("capExactly0"), &text); });
        QCOMPARE(result, 3);
        QCOMPARE(diagnosedError(out), int(CURLE_FILESIZE_EXCEEDED));
    }

    void unreachable_data() {
        QTest::addColumn<QString>("origin");
        QTest::newRow("refused port") << QString();  // a port the service has just let go
        QTest::newRow("scheme libcurl will not take") << "nosuch://127.0.0.1";
        QTest::newRow("malformed host") << "http://[127.0.0.1";
    }
    void unreachable() {
        QFETCH(QString, origin);
        if (origin.isEmpty()) {
            LocalService gone(m_catalog.path());
            QVERIFY2(gone.isRunning(), qPrintable(gone.errorString()));
            // The origin is read while the service still lives. The closing brace then destroys
            // it, which frees the port, so the lookup meets a refused connection.
            origin = gone.origin();
        }
        // Set in the running process, so the test relies on the lookup seeing the origin current
        // at the call.
        qputenv("ZEMBRIN_FEED_ORIGIN", origin.toUtf8());
        QString text = QStringLiteral("stale");
        QCOMPARE(FetchVideoInfo(kId, &text), 3);
        QVERIFY(text.isEmpty());
    }

    void idGoesInUnescaped() {
        LocalService service(m_catalog.path());
        QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
        service.useAsOrigins();
        QString text = QStringLiteral("stale");
        // "?" starts a query, so the service sees the ID before it.
        QCOMPARE(FetchVideoInfo(kId + QStringLiteral("?a=b"), &text), 0);
        QCOMPARE(ExtractTitle(text), QString::fromUtf8("日本語の動画タイトル"));
        // A blank is a URL libcurl will not take.
        QCOMPARE(FetchVideoInfo(QStringLiteral("a b"), &text), 3);
        // The string still held the first lookup's feed, so an empty text shows that a failure
        // clears it.
        QVERIFY(text.isEmpty());
        QVERIFY(service.waitForRequests(1));
        QTest::qWait(100);
        // One line for two lookups: the ID with a blank never reached the service, and the query
        // arrived exactly as given.
        QCOMPARE(service.requestLines(),
                 QStringList{QStringLiteral("GET /feeds/api/videos/%1?a=b %2 200").arg(kId, kAgent)});
    }

    void diagnosticOnlyInDebugMode() {
        // An unsupported scheme fails before any connection is made, so this test needs no
        // service.
        qputenv("ZEMBRIN_FEED_ORIGIN", "nosuch://127.0.0.1");
        QString text;
        GetAppContext().DebugMode = 0;
        QCOMPARE(captureStdout([&] { QCOMPARE(FetchVideoInfo(kId, &text), 3); }), QByteArray());
        GetAppContext().DebugMode = 1;
        const QByteArray out = captureStdout([&] { QCOMPARE(FetchVideoInfo(kId, &text), 3); });
        // 1 is libcurl's CURLE_UNSUPPORTED_PROTOCOL; its text follows.
        QVERIFY2(out.startsWith("例外が発生しました。\r\nエラー: 1\r\n") && out.size() > 40, out.constData());
    }

    // Raw feed bodies through the whole path: chunks, UTF-8, CP932 and back.
    void feedBytes_data() {
        QTest::addColumn<QByteArray>("feed");
        QTest::addColumn<QString>("text");
        // The byte order mark is dropped and does not show up as a character of the text.
        QTest::newRow("bom, japanese")
            << QByteArray("\xEF\xBB\xBF<title>\xE5\x8B\x95\xE7\x94\xBB</title>") << QString::fromUtf8("<title>動画</title>");
        // Each UTF-16 unit that CP932 cannot hold becomes a blank: one for the hangul syllable,
        // two for the emoji's surrogate pair. The entity stays as it is, since decoding it is not
        // this step's work.
        QTest::newRow("hangul, emoji")
            << QByteArray("<title>\xED\x95\x9C|\xF0\x9F\x98\x80|&amp;</title>") << "<title> |  |&amp;</title>";
        // Three bad bytes give three blanks: one for FF and two for the character cut short after
        // E6 97.
        QTest::newRow("malformed") << QByteArray("<title>\xFF\xE6\x97</title>") << "<title>   </title>";
        // The first chunk is 5 + 1 + 1018 = 1024 bytes. The zero at offset 5 drops the 1018 B's
        // after it, and the title, which opens the second chunk, survives.
        QTest::newRow("zero byte cuts the rest of its chunk only")
            << QByteArray("AAAAA") + '\0' + QByteArray(1018, 'B') + "<title>T</title>" << "AAAAA<title>T</title>";
        // The a's fill the first chunk exactly, so the zero falls in the second and cuts only the
        // closing tag.
        QTest::newRow("zero byte in the last chunk")
            << QByteArray(1024, 'a') + "<title>T" + '\0' + "</title>" << QString(1024, QLatin1Char('a')) + "<title>T";
        // E6 is the last byte of the first chunk, 97 A5 open the second. The character comes out
        // whole only if the chunks are joined before UTF-8 is decoded.
        QTest::newRow("character across a chunk boundary")
            << QByteArray(1023, 'a') + "\xE6\x97\xA5" << QString(1023, QLatin1Char('a')) + QString::fromUtf8("日");
        // An empty body is a success with an empty text, not a failure.
        QTest::newRow("empty body") << QByteArray() << QString();
    }
    void feedBytes() {
        QFETCH(QByteArray, feed);
        QFETCH(QString, text);
        // A folder of its own keeps the raw feed from overwriting the shared catalog's entry for
        // the same ID.
        QTemporaryDir dir;
        QVERIFY(LocalService::writeFeed(dir.path(), kId, feed));
        LocalService service(dir.path());
        QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
        service.useAsOrigins();
        QString got;
        // Malformed bytes and zeros change the text but never the result, which is 0 for each row.
        QCOMPARE(FetchVideoInfo(kId, &got), 0);
        QCOMPARE(got, text);
    }
};

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestFetchVideoInfo)
#include "test_fetchvideoinfo.moc"
