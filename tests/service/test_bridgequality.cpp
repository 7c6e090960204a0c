// Picture quality through the bridge: a video with pictures of several heights on a media host
// of the test's own (tests/service/media_site.py, its stand-in resolver honouring the format
// selector's height cap), the bridge in front, Loads through the real control panel and libmpv,
// and the quality chosen in the Player's real right-click menu.
#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QMenu>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "platform/Http.h"
#include "platform/Profile.h"
#include "player/MovieAccessible.h"
#include "service/BridgeOnSite.h"
#include "support/TestFiles.h"

namespace {
const QString kId = QStringLiteral("HeightClip1");
const QString kOther = QStringLiteral("HeightClip2");
const QString kTitle = QStringLiteral("画質 & 高さ");
// 1440 lines lie above the bridge's own bound (1080): never offered.
const QString kShape = QStringLiteral("heights:360,720,1080,1440");

// What the 画質 submenu offered and marked when it was opened; pick is chosen from it.
struct QualityMenu {
    QStringList offered;
    QString marked;
};

QualityMenu chooseQuality(CShockwaveflash1 *flash, const QString &pick) {
    QualityMenu seen;
    QTimer::singleShot(200, flash, [&seen, pick] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu) return;
        for (QAction *a : menu->actions()) {
            if (a->text() != QStringLiteral("画質") || !a->menu()) continue;
            for (QAction *q : a->menu()->actions()) {
                seen.offered << q->text();
                if (q->isChecked()) seen.marked = q->text();
            }
            for (QAction *q : a->menu()->actions())
                if (q->text() == pick) q->trigger();
        }
        menu->close();
    });
    QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(10, 10), flash->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(flash, &e);
    return seen;
}

QString settingsQuality(const QString &folder) {
    return GetPrivateProfileString(QStringLiteral("SYSTEM"), QStringLiteral("QUALITY"), QString(), 16,
                                   folder + QStringLiteral("/Zembrin.ini"));
}
}  // namespace

class TestBridgeQuality : public QObject {
    Q_OBJECT

    QTemporaryDir m_media, m_tools;

    void start(BridgeOnSite &s) { s.start(m_media, m_tools, kTitle, 0, QStringLiteral("ok"), kShape); }

private slots:
    void initTestCase() {
        for (const char *tool : {"ffmpeg", "python3"})
            QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(), tool);
        // Each height a picture of its own size, so the engine's height tells which one plays.
        for (const int h : {360, 720, 1080}) {
            QVERIFY(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                            QStringLiteral("testsrc=size=%1x%2:rate=25").arg(h * 16 / 9).arg(h), QStringLiteral("-t"),
                            QStringLiteral("30"), QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                            QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                            QStringLiteral("-g"), QStringLiteral("25"), QStringLiteral("-an"),
                            m_media.filePath(QStringLiteral("video%1.mp4").arg(h))}));
        }
        QVERIFY(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("sine=frequency=440:sample_rate=44100"), QStringLiteral("-t"), QStringLiteral("30"),
                        QStringLiteral("-vn"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                        m_media.filePath(QStringLiteral("audio.m4a"))}));
        QVERIFY(writeFile(m_media.filePath(QStringLiteral("ja.vtt")),
                          "WEBVTT\n\n00:00:00.000 --> 00:01:00.000\nja の字幕\n"));
    }

    // A quality chosen while the movie plays (or is paused): the bridge is asked with the new
    // cap and answers it from the Load's kept resolve (its formats hold the other picture: no
    // second resolve), the other picture plays from where the movie stood, paused if it was; no new Load (no title lookup, no history entry, no failure), and the choice is in
    // Zembrin.ini. The menu offers only the heights the video has, the one playing marked.
    void switchesWhereTheMovieStands_data() {
        QTest::addColumn<QString>("kept");  // QUALITY in Zembrin.ini at the start
        QTest::addColumn<int>("from");      // the picture's height then
        QTest::addColumn<QString>("marked");
        QTest::addColumn<QString>("pick");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("paused");
        QTest::newRow("playing, 360p to 1080p") << "360" << 360 << "360p" << "1080p" << 1080 << false;
        QTest::newRow("paused, 自動 to 720p") << "" << 1080 << "自動" << "720p" << 720 << true;
    }
    void switchesWhereTheMovieStands() {
        QFETCH(QString, kept);
        QFETCH(int, from);
        QFETCH(QString, marked);
        QFETCH(QString, pick);
        QFETCH(int, to);
        QFETCH(bool, paused);
        BridgeOnSite s;
        start(s);
        if (QTest::currentTestFailed()) return;
        QByteArray ini = "[SYSTEM]\r\n";
        if (!kept.isEmpty()) ini += "QUALITY=" + kept.toLatin1() + "\r\n";
        Panel panel(ini);
        MessageBoxCatcher boxes;
        CShockwaveflash1 *flash = panel.movie();
        MovieEngine &e = flash->Engine();
        QSignalSpy failed(&e, &MovieEngine::movieFailed);
        panel.load(kId);
        QTRY_VERIFY_WITH_TIMEOUT(e.Phase() == LoadPhase::Open && e.State().timePos > 2, 30000);
        QTRY_COMPARE(e.PropertyText("height").toInt(), from);
        QVERIFY2(s.site->count(QStringLiteral("/video%1.mp4 ").arg(from)) > 0, qPrintable(s.siteLog()));
        QCOMPARE(e.VideoHeights(), (QList<int>{1080, 720, 360}));
        if (paused) {
            e.SetPaused(true);
            QTRY_VERIFY_WITH_TIMEOUT(e.State().paused, 10000);
        }

        // A screen reader hears the quality with the state.
        const QString state = paused ? QStringLiteral("一時停止中") : QStringLiteral("再生中");
        QCOMPARE(MovieStateText(*flash), state + QStringLiteral("、画質 ") + marked);

        // The last place the old picture reached, and the first of the new one.
        double before = e.State().timePos, after = -1;
        bool handedOver = false;
        connect(&e, &MovieEngine::phaseChanged, this, [&](LoadPhase p) { handedOver |= p == LoadPhase::Loading; });
        connect(&e, &MovieEngine::timePosChanged, this, [&](double t) {
            if (t < 0) return;
            if (!handedOver) before = t;
            else if (after < 0 && e.Phase() == LoadPhase::Open) after = t;
        });
        const int feeds = s.bridge->countRequests(QStringLiteral("GET /feeds/api/videos/"));
        const QStringList resolves = s.bridge->requestLines().filter(QStringLiteral("RESOLVE ") + kId);
        const QualityMenu menu = chooseQuality(flash, pick);
        QCOMPARE(menu.offered, (QStringList{QStringLiteral("自動"), QStringLiteral("1080p"), QStringLiteral("720p"),
                                            QStringLiteral("360p")}));
        QCOMPARE(menu.marked, marked);
        QTRY_VERIFY_WITH_TIMEOUT(e.PropertyText("height").toInt() == to && after >= 0, 30000);
        QVERIFY2(s.site->count(QStringLiteral("/video%1.mp4 ").arg(to)) > 0, qPrintable(s.siteLog()));
        QVERIFY2(!s.bridge->requestLines().filter(QStringLiteral("zembrin-height=%1").arg(to)).isEmpty(),
                 qPrintable(s.bridgeLog()));
        QVERIFY2(before > 1 && qAbs(after - before) < 1, qPrintable(QStringLiteral("%1 then %2").arg(before).arg(after)));
        QCOMPARE(e.State().paused, paused);
        QTRY_COMPARE(e.PropertyText("pause"), paused ? QStringLiteral("yes") : QStringLiteral("no"));
        if (paused) {
            QTest::qWait(1000);
            QVERIFY(qAbs(e.State().timePos - before) < 1);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(e.State().timePos > after + 1, 20000);
        }
        QCOMPARE(e.Phase(), LoadPhase::Open);
        QCOMPARE(failed.size(), 0);
        QCOMPARE(s.bridge->countRequests(QStringLiteral("GET /feeds/api/videos/")), feeds);
        QCOMPARE(panel.recorded(), 1);
        QVERIFY2(s.bridge->requestLines().filter(QStringLiteral("RETRY")).isEmpty(), qPrintable(s.bridgeLog()));
        QVERIFY2(s.bridge->requestLines().filter(QStringLiteral("RESOLVE ") + kId) == resolves, qPrintable(s.bridgeLog()));
        QCOMPARE(boxes.take(), QStringList());
        // Marked in the menu now, and kept: in the file at once, and after the end.
        QCOMPARE(chooseQuality(flash, QString()).marked, pick);
        QCOMPARE(MovieStateText(*flash), state + QStringLiteral("、画質 ") + pick);
        QCOMPARE(settingsQuality(panel.dir.path()), QString::number(to));
        panel.close();
        QCOMPARE(settingsQuality(panel.dir.path()), QString::number(to));
    }

    // A switch after the kept resolve's addresses have died: the new picture's address is
    // refused, and the bridge resolves afresh under the new cap; the movie goes on from where it
    // stood, paused, with no failure told.
    void switchAfterTheAddressesDiedResolvesAfresh() {
        constexpr int kLife = 10;  // seconds an address of the site holds
        BridgeOnSite s;
        s.start(m_media, m_tools, kTitle, kLife, QStringLiteral("ok"), kShape);
        if (QTest::currentTestFailed()) return;
        Panel panel("[SYSTEM]\r\nQUALITY=360\r\n");
        MessageBoxCatcher boxes;
        CShockwaveflash1 *flash = panel.movie();
        MovieEngine &e = flash->Engine();
        QSignalSpy failed(&e, &MovieEngine::movieFailed);
        QElapsedTimer sinceLoad;
        sinceLoad.start();
        panel.load(kId);
        QTRY_VERIFY_WITH_TIMEOUT(e.Phase() == LoadPhase::Open && e.State().timePos > 2, 30000);
        QTRY_COMPARE(e.PropertyText("height").toInt(), 360);
        e.SetPaused(true);
        QTRY_VERIFY_WITH_TIMEOUT(e.State().paused, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(sinceLoad.elapsed() > (kLife + 2) * 1000, 60000);
        const double before = e.State().timePos;
        const int loadResolves = s.bridge->requestLines().filter(QStringLiteral("RESOLVE ") + kId).size();

        chooseQuality(flash, QStringLiteral("720p"));
        if (!QTest::qWaitFor([&] { return e.PropertyText("height").toInt() == 720 && e.Phase() == LoadPhase::Open; }, 30000)) {
            qWarning().noquote() << s.bridgeLog() << "\n" << s.siteLog();
            QFAIL("the 720p picture never played");
        }
        QTRY_VERIFY_WITH_TIMEOUT(e.State().timePos >= 0, 10000);
        const QStringList lines = s.bridge->requestLines();
        const auto at = [&lines](const QString &start, const QString &end) {
            for (int i = 0; i < lines.size(); ++i)
                if (lines[i].startsWith(start) && lines[i].contains(end)) return i;
            return -1;
        };
        const int kept = at(QStringLiteral("KEPT ") + kId, QStringLiteral(" height=720"));
        const int retry = at(QStringLiteral("RETRY ") + kId + QStringLiteral(" video 403"), QString());
        const int fresh = at(QStringLiteral("RESOLVE ") + kId + QStringLiteral(" 200"), QStringLiteral(" height=720"));
        QVERIFY2(kept >= 0 && retry > kept && fresh > retry, qPrintable(s.bridgeLog()));
        QCOMPARE(lines.filter(QStringLiteral("RESOLVE ") + kId).size(), loadResolves + 1);
        QVERIFY2(s.site->count(QStringLiteral("/video720.mp4 403")) > 0, qPrintable(s.siteLog()));
        QVERIFY2(s.site->requests().filter(QRegularExpression(QStringLiteral("/video720\\.mp4 20[06]"))).size() > 0,
                 qPrintable(s.siteLog()));
        QVERIFY2(qAbs(e.State().timePos - before) < 1, qPrintable(QStringLiteral("%1 then %2").arg(before).arg(e.State().timePos)));
        QVERIFY(e.State().paused);
        QCOMPARE(failed.size(), 0);
        QCOMPARE(boxes.take(), QStringList());
    }

    // The kept quality is every later Load's: the next video plays at it, its title lookup and
    // its movie sharing one resolve (the title from whichever comes first, the movie under
    // its cap from the same resolve's formats).
    void laterLoadsPlayAtTheKeptQuality() {
        BridgeOnSite s;
        start(s);
        if (QTest::currentTestFailed()) return;
        Panel panel("[SYSTEM]\r\nQUALITY=720\r\n");
        MessageBoxCatcher boxes;
        MovieEngine &e = panel.engine();
        for (const QString &id : {kId, kOther}) {
            panel.load(id);
            QTRY_VERIFY_WITH_TIMEOUT(e.Phase() == LoadPhase::Open && e.PropertyText("path").contains(id) &&
                                         e.PropertyText("height").toInt() == 720,
                                     30000);
        }
        QVERIFY2(s.site->count(QStringLiteral("/video1080.mp4 ")) == 0, qPrintable(s.siteLog()));
        const QStringList resolves = s.bridge->requestLines().filter(QStringLiteral("RESOLVE ") + kOther);
        const QStringList kept = s.bridge->requestLines().filter(QStringLiteral("KEPT ") + kOther + QStringLiteral(" "));
        QVERIFY2(resolves.size() == 1 && (resolves.first().contains(QStringLiteral(" height=720")) ||
                                          (kept.size() == 1 && kept.first().endsWith(QStringLiteral(" height=720")))),
                 qPrintable(s.bridgeLog()));
        QCOMPARE(boxes.take(), QStringList());
    }

    // What the movie route makes of the cap: the heights the video has in the HEAD, a cap at or
    // above the bridge's own bound the same resolve as none, and one that is not a number of
    // lines refused with its reason (the movie is not resolved for it).
    void movieRouteTakesTheCap_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<long>("status");
        QTest::addColumn<QString>("resolve");  // what the RESOLVE line says of the cap; "-": none
        QTest::newRow("none") << "" << 200L << "";
        QTest::newRow("720") << "&zembrin-height=720" << 200L << " height=720";
        QTest::newRow("the bound") << "&zembrin-height=1080" << 200L << "";
        QTest::newRow("above the bound") << "&zembrin-height=4320" << 200L << "";
        QTest::newRow("not a number") << "&zembrin-height=720p" << 400L << "-";
        QTest::newRow("zero") << "&zembrin-height=0" << 400L << "-";
        QTest::newRow("negative") << "&zembrin-height=-360" << 400L << "-";
        QTest::newRow("too long") << "&zembrin-height=000000360" << 400L << "-";
    }
    void movieRouteTakesTheCap() {
        QFETCH(QString, query);
        QFETCH(long, status);
        QFETCH(QString, resolve);
        BridgeOnSite s;
        start(s);
        if (QTest::currentTestFailed()) return;
        HttpOptions head;
        head.headOnly = true;
        head.captureHeaders = {"zembrin-heights"};
        const QString url = s.bridge->origin() + QStringLiteral("/v/") + kId + QStringLiteral("?version=3") + query;
        const HttpResult r = HttpGet(url.toUtf8(), head, nullptr);
        QCOMPARE(r.status, status);
        const QStringList resolves = s.bridge->requestLines().filter(QStringLiteral("RESOLVE ") + kId);
        if (resolve == QLatin1String("-")) {
            QVERIFY2(resolves.isEmpty(), qPrintable(s.bridgeLog()));
            QCOMPARE(r.headerValues.value(0), QByteArray());
            return;
        }
        QCOMPARE(r.headerValues.value(0), QByteArray("1080,720,360"));
        QCOMPARE(resolves.size(), 1);
        QVERIFY2(resolve.isEmpty() ? !resolves.first().contains(QStringLiteral("height=")) : resolves.first().contains(resolve),
                 qPrintable(resolves.first()));
        // The same cap again is the kept resolve.
        QCOMPARE(HttpGet(url.toUtf8(), head, nullptr).status, 200L);
        QCOMPARE(s.bridge->requestLines().filter(QStringLiteral("RESOLVE ") + kId).size(), 1);
    }

    // A caption's address is the movie's with the track added, so it carries the viewer's cap;
    // the bridge takes the track from the resolve of that cap, never running the resolver a
    // second time for it, and the title lookup takes the same resolve. A video whose resolve names no formats (single) could not be answered
    // for another cap from the kept one: only the caption's own cap keeps it at one resolve.
    void captionsComeFromTheCappedResolve_data() {
        QTest::addColumn<QString>("shape");
        QTest::newRow("formats to choose from") << kShape;
        QTest::newRow("one format") << QStringLiteral("single");
    }
    void captionsComeFromTheCappedResolve() {
        QFETCH(QString, shape);
        BridgeOnSite s;
        s.start(m_media, m_tools, kTitle, 0, QStringLiteral("ok"), shape + QStringLiteral("+captions:"));
        if (QTest::currentTestFailed()) return;
        const QString movie = s.bridge->origin() + QStringLiteral("/v/") + kId + QStringLiteral("?version=3&zembrin-height=360");
        HttpOptions head;
        head.headOnly = true;
        head.captureHeaders = {"zembrin-captions"};
        const HttpResult asked = HttpGet(movie.toUtf8(), head, nullptr);
        QCOMPARE(asked.status, 200L);
        QVERIFY2(asked.headerValues.value(0).startsWith("ja:made,"), asked.headerValues.value(0).constData());
        QByteArray body;
        const HttpResult caption = HttpGet((movie + QStringLiteral("&zembrin-caption=0")).toUtf8(), HttpOptions(),
                                           [&body](const char *data, size_t size) {
                                               body.append(data, qsizetype(size));
                                               return true;
                                           });
        QCOMPARE(caption.status, 200L);
        QVERIFY2(body.contains("ja の字幕"), body.constData());
        QCOMPARE(s.site->count(QStringLiteral("/ja.vtt")), 1);
        // The title too comes from that resolve, whatever cap it was made under.
        QByteArray feed;
        const HttpResult title = HttpGet((s.bridge->origin() + QStringLiteral("/feeds/api/videos/") + kId).toUtf8(),
                                         HttpOptions(), [&feed](const char *data, size_t size) {
                                             feed.append(data, qsizetype(size));
                                             return true;
                                         });
        QCOMPARE(title.status, 200L);
        QVERIFY2(QString::fromUtf8(feed).contains(kTitle.toHtmlEscaped()), feed.constData());
        const QStringList resolves = s.bridge->requestLines().filter(QStringLiteral("RESOLVE ") + kId);
        QVERIFY2(resolves.size() == 1 && resolves.first().contains(QStringLiteral(" height=360")), qPrintable(s.bridgeLog()));
    }

    // The same through the program: a kept quality and a kept caption choice, one Load; the
    // picture plays at the quality, the caption shows, and the video was resolved once.
    void aLoadUnderAQualityShowsItsCaptions() {
        BridgeOnSite s;
        s.start(m_media, m_tools, kTitle, 0, QStringLiteral("ok"), kShape + QStringLiteral("+captions:"));
        if (QTest::currentTestFailed()) return;
        Panel panel("[SYSTEM]\r\nQUALITY=360\r\nCAPTION=on:ja:made\r\n");
        MessageBoxCatcher boxes;
        MovieEngine &e = panel.engine();
        panel.load(kId);
        QTRY_VERIFY_WITH_TIMEOUT(e.Phase() == LoadPhase::Open && e.State().timePos > 0.3, 30000);
        QCOMPARE(e.PropertyText("height").toInt(), 360);
        QTRY_COMPARE_WITH_TIMEOUT(e.PropertyText("sub-text"), QStringLiteral("ja の字幕"), 10000);
        QVERIFY2(!s.bridge->requestLines().filter(QStringLiteral("zembrin-height=360&zembrin-caption=0")).isEmpty(),
                 qPrintable(s.bridgeLog()));
        QVERIFY2(s.bridge->requestLines().filter(QStringLiteral("RESOLVE ") + kId).size() == 1, qPrintable(s.bridgeLog()));
        QCOMPARE(boxes.take(), QStringList());
    }
};

QTEST_MAIN(TestBridgeQuality)
#include "test_bridgequality.moc"
