// The control panel's Load against a feed that misbehaves, and against titles that try to
// break the history file.
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <curl/curl.h>

#include "support/PanelFixture.h"

#include "platform/AppContext.h"
#include "platform/LongCommand.h"
#include "platform/Profile.h"
#include "player/PlayerDlg.h"
#include "player/Shockwaveflash1.h"
#include "res/Resource.h"
#include "support/Clip.h"
#include "support/DebugOutput.h"
#include "support/LocalService.h"
#include "support/MessageBoxCatcher.h"
#include "support/SilentFeed.h"
#include "video/ControlDlg.h"
#include "video/TitleLookup.h"

namespace {
const QString kId = QStringLiteral("GoodVideo01");
const QString kTitle = QStringLiteral("まともな動画");
const QString kFetchMessage = QStringLiteral("Vidoeデータが取得できません。");
const QString kStored = QStringLiteral("StoredId001");
const QByteArray kSettings = "[SYSTEM]\r\nVIDEOID=" + kStored.toUtf8() + "\r\n";

}  // namespace

class TestHostileServers : public QObject {
    Q_OBJECT

    QTemporaryDir m_catalog;
    std::unique_ptr<LocalService> m_good;
    QByteArray m_bigTitle;

private slots:
    void initTestCase() {
        QVERIFY(MakeClip(m_catalog.filePath(kId + QStringLiteral(".mp4")), 2));
        QVERIFY(LocalService::writeTitle(m_catalog.path(), kId, kTitle));
        m_bigTitle = QByteArray(1 << 20, 'x');
        QVERIFY(LocalService::writeFeed(m_catalog.path(), QStringLiteral("BigTitle001"),
                                        "<entry><title>" + m_bigTitle + "</title></entry>"));
        QVERIFY(LocalService::writeFeed(m_catalog.path(), QStringLiteral("BadUtf8Tit1"),
                                        "<entry><title>ok\xFF\xC0\x80\xED\xA0\x80" "end</title></entry>"));
        QVERIFY(LocalService::writeFeed(m_catalog.path(), QStringLiteral("CrLfTitle01"),
                                        "<entry><title>A\r\n[SYSTEM]\r\nCOUNT=99\r\n[ITEM1]\r\nVIDEOID=forged"
                                        "</title></entry>"));
        m_good = std::make_unique<LocalService>(m_catalog.path());
        QVERIFY2(m_good->isRunning(), qPrintable(m_good->errorString()));
        // Short limits, so a drip ends within the test.
        GetLookupOptions().connectTimeoutMs = 2000;
        GetLookupOptions().timeoutMs = 2000;
        GetLookupOptions().maxBodyBytes = 256 << 10;
    }

    // `error` is the libcurl error the debug-mode diagnostic names (-1: none, the status is no
    // transfer failure): it tells the cap, the abort and the time-out apart.
    void hostileServerFailsTheLoadAndTheNextOneWorks_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("closing");
        QTest::addColumn<int>("error");
        QTest::newRow("drip, one byte a second") << QStringLiteral("slow") << false << int(CURLE_OPERATION_TIMEDOUT);
        QTest::newRow("endless body") << QStringLiteral("endless") << false << int(CURLE_FILESIZE_EXCEEDED);
        QTest::newRow("redirect loop") << QStringLiteral("redirect-loop") << false << int(CURLE_TOO_MANY_REDIRECTS);
        QTest::newRow("reset mid-body") << QStringLiteral("reset") << false << int(CURLE_PARTIAL_FILE);
        QTest::newRow("status 500") << QStringLiteral("status:500") << false << -1;
        // The program is closing (the main window abandons the command) while the request waits
        // on a feed that sends nothing at all, so no byte wakes libcurl: the request ends at
        // once all the same, with the program's own limits, and no box asks for an answer.
        QTest::newRow("silent feed while the program closes") << QStringLiteral("silent") << true
                                                              << int(CURLE_ABORTED_BY_CALLBACK);
    }
    void hostileServerFailsTheLoadAndTheNextOneWorks() {
        QFETCH(QString, mode);
        QFETCH(bool, closing);
        QFETCH(int, error);
        const bool silentFeed = mode == QLatin1String("silent");
        SilentFeed silent;
        LocalService hostile(m_catalog.path(), silentFeed ? QString() : mode);
        QVERIFY2(hostile.isRunning(), qPrintable(hostile.errorString()));
        QVERIFY(silent.ok());
        if (silentFeed) silent.useAsOrigins();
        else hostile.useAsOrigins();
        const LookupOptions shortLimits = GetLookupOptions();
        if (closing) GetLookupOptions() = LookupOptions();
        Panel p(kSettings);
        MessageBoxCatcher boxes;
        // Closes once the request is on the line, as the main window's close does.
        QElapsedTimer sinceClose;
        QTimer closer;
        closer.setInterval(20);
        connect(&closer, &QTimer::timeout, this, [&] {
            if (sinceClose.isValid() || !LongCommand::Running() || !connectedTo(silent.port())) return;
            LongCommand::Abandon();
            sinceClose.start();
        });
        if (closing) closer.start();
        GetAppContext().DebugMode = 1;
        const QByteArray out = captureStdout([&] { p.load(kId); });
        GetAppContext().DebugMode = 0;
        const qint64 closeToEnd = sinceClose.isValid() ? sinceClose.elapsed() : -1;
        closer.stop();
        GetLookupOptions() = shortLimits;

        QCOMPARE(diagnosedError(out), error);
        QCOMPARE(boxes.take(), closing ? QStringList() : QStringList{kFetchMessage});
        if (closing) {
            QVERIFY2(closeToEnd >= 0, "the request never reached the feed");
            // Within the abort check's tick, whatever the load; far below the 30 s time-out.
            QVERIFY2(closeToEnd < 8000, qPrintable(QStringLiteral("the lookup ended %1 ms after the close").arg(closeToEnd)));
        }
        if (!silentFeed) QVERIFY(hostile.waitForRequests(1, 10000));
        QCOMPARE(p.history().m_items.size(), 0);
        QCOMPARE(p.engine().RequestedUrl(), QString());
        QCOMPARE(p.box()->text(), kId);
        QCOMPARE(p.currentId(), kStored);

        // Still usable: the next Load against a sound feed plays and records.
        m_good->useAsOrigins();
        p.load(kId);
        QCOMPARE(boxes.take(), QStringList());
        QCOMPARE(p.engine().RequestedUrl(), MovieUrl(kId));
        QCOMPARE(p.history().m_items.size(), 1);
        QCOMPARE(p.history().m_items.at(0).Title, kTitle);
    }

    // The program's own limits, which every other test here shortens: a feed that never answers
    // ends at 30 s, a body beyond 8 MiB ends the lookup, a body of 8 MiB is still read.
    void theLookupsOwnLimits_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("error");  // -1: the lookup succeeds
        QTest::newRow("silent feed: the 30 s time-out") << QStringLiteral("silent") << kId << int(CURLE_OPERATION_TIMEDOUT);
        QTest::newRow("endless body: the 8 MiB cap") << QStringLiteral("endless") << kId << int(CURLE_FILESIZE_EXCEEDED);
        QTest::newRow("a body of 8 MiB is read") << QString() << QStringLiteral("EightMiB001") << -1;
    }
    void theLookupsOwnLimits() {
        QFETCH(QString, mode);
        QFETCH(QString, id);
        QFETCH(int, error);
        // Zero bytes count towards the cap but are dropped from the text, so the title stays short.
        QByteArray body = "<entry><title>Eight</title></entry>";
        body.append(QByteArray((8 << 20) - body.size(), '\0'));
        QVERIFY(LocalService::writeFeed(m_catalog.path(), QStringLiteral("EightMiB001"), body));
        const bool silentFeed = mode == QLatin1String("silent");
        SilentFeed silent;
        LocalService service(m_catalog.path(), silentFeed ? QString() : mode);
        QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
        QVERIFY(silent.ok());
        if (silentFeed) silent.useAsOrigins();
        else service.useAsOrigins();
        const LookupOptions shortLimits = GetLookupOptions();
        GetLookupOptions() = LookupOptions();
        Panel p(kSettings);
        MessageBoxCatcher boxes;
        // A lookup without its limit would wait for ever: end it, so the check below fails.
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, this, [] { LongCommand::Abandon(); });
        guard.start(150000);
        QElapsedTimer clock;
        clock.start();
        GetAppContext().DebugMode = 1;
        const QByteArray out = captureStdout([&] { p.load(id); });
        GetAppContext().DebugMode = 0;
        const qint64 took = clock.elapsed();
        guard.stop();
        GetLookupOptions() = shortLimits;

        QCOMPARE(diagnosedError(out), error);
        QCOMPARE(boxes.take(), error < 0 ? QStringList() : QStringList{kFetchMessage});
        QCOMPARE(p.history().m_items.size(), error < 0 ? 1 : 0);
        if (error < 0) QCOMPARE(p.history().m_items.at(0).Title, QStringLiteral("Eight"));
        // Not a shorter time-out than the program's own.
        if (silentFeed) QVERIFY2(took >= 29000, qPrintable(QStringLiteral("timed out after %1 ms").arg(took)));
    }

    void strangeTitlesKeepTheHistoryFileSound_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("shown");     // the title in the list view
        QTest::addColumn<QString>("readBack");  // the title after saving and reading again
        const QString big = QString::fromLatin1(m_bigTitle);
        QTest::newRow("1 MB title") << QStringLiteral("BigTitle001") << big << big.left(260);
        // Each byte that starts no character is U+FFFD, which CP932 cannot hold: a blank.
        QTest::newRow("invalid UTF-8") << QStringLiteral("BadUtf8Tit1") << QStringLiteral("ok      end")
                                       << QStringLiteral("ok      end");
        QTest::newRow("CR LF and a section header")
            << QStringLiteral("CrLfTitle01") << QStringLiteral("A\r\n[SYSTEM]\r\nCOUNT=99\r\n[ITEM1]\r\nVIDEOID=forged")
            << QStringLiteral("A  [SYSTEM]  COUNT=99  [ITEM1]  VIDEOID=forged");
    }
    void strangeTitlesKeepTheHistoryFileSound() {
        QFETCH(QString, id);
        QFETCH(QString, shown);
        QFETCH(QString, readBack);
        m_good->useAsOrigins();
        GetLookupOptions().maxBodyBytes = 8 << 20;
        QString history;
        {
            Panel p(kSettings);
            p.dir.setAutoRemove(false);
            history = p.historyFile();
            MessageBoxCatcher boxes;
            p.load(kId);
            p.load(id);
            QCOMPARE(boxes.take(), QStringList());
            QCOMPARE(p.history().m_items.size(), 2);
            QCOMPARE(p.history().m_items.at(0).Title, shown);
            QTreeWidget *rows = p.history().m_listCtrl;
            QCOMPARE(rows->topLevelItemCount(), 2);
            QCOMPARE(rows->topLevelItem(0)->text(1), shown);
            p.history().show();  // the list view paints the row
            QTest::qWait(50);
            p.close();
        }
        GetLookupOptions().maxBodyBytes = 256 << 10;

        const ProfileFile file(history);
        QCOMPARE(file.ErrorString(), QString());
        QCOMPARE(file.GetInt(u"SYSTEM", u"COUNT", -1), 2);
        QCOMPARE(file.GetString(u"ITEM0", u"VIDEOID"), id);
        QCOMPARE(file.GetString(u"ITEM0", u"TITLE", QString(), 260), readBack);
        QCOMPARE(file.GetString(u"ITEM1", u"VIDEOID"), kId);
        QCOMPARE(file.GetString(u"ITEM1", u"TITLE"), kTitle);
        QVERIFY(!file.HasSection(u"ITEM2"));
        // Every line is a section header or a key: nothing a title held became a line.
        QStringList lines = file.Text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // Where each entry stopped playing sits beside it, two keys at most.
        const qsizetype positions = lines.removeIf([](const QString &l) {
            return l.startsWith(QStringLiteral("POSITION=")) || l.startsWith(QStringLiteral("POSITIONID="));
        });
        QVERIFY(positions <= 2 * 2);
        QCOMPARE(lines.size(), 1 + 1 + 2 * 3);
        QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^\\["))),
                 (QStringList{QStringLiteral("[SYSTEM]"), QStringLiteral("[ITEM0]"), QStringLiteral("[ITEM1]")}));
        QDir(QFileInfo(history).path()).removeRecursively();
    }
};

QTEST_MAIN(TestHostileServers)
#include "test_hostileservers.moc"
