// Search through the bridge: the media site's stand-in resolver answers as yt-dlp's flat search
// does and logs its arguments, so what the user types is seen to reach it only as words.
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

#include "platform/Http.h"
#include "player/MovieEngine.h"
#include "player/PlayerDlg.h"
#include "player/Shockwaveflash1.h"
#include "support/Clip.h"
#include "support/PanelFixture.h"
#include "support/StandInBridge.h"
#include "support/TestFiles.h"
#include "video/SearchDlg.h"
#include "video/VideoSearch.h"

namespace {
QString foundId(int n) { return QStringLiteral("Found%1").arg(n, 6, 10, QLatin1Char('0')); }
}  // namespace

class TestSearch : public QObject {
    Q_OBJECT

    QTemporaryDir m_media, m_tools;
    StandInBridge m_stand;

    int runsFor(const QString &query) {
        int n = 0;
        for (const QStringList &args : m_stand.runs()) n += args.contains(query);
        return n;
    }
    // The bridge's answer to a picture, and its status.
    long pictureStatus(const QString &path) { return GetJson(m_stand.bridge->origin(), path); }

private slots:
    void initTestCase() {
        QImage picture(120, 68, QImage::Format_RGB32);
        for (int n = 0; n < 20; ++n) {
            picture.fill(QColor::fromHsv(n * 17, 200, 200));
            QVERIFY(picture.save(m_media.filePath(QStringLiteral("found%1.jpg").arg(n))));
        }
        QByteArray big(300 * 1024, 'x');
        QVERIFY(writeFile(m_media.filePath(QStringLiteral("big.jpg")), big));
        QVERIFY(writeFile(m_media.filePath(QStringLiteral("note.txt")), "not a picture\n"));
        QVERIFY(MakeClip(m_media.filePath(QStringLiteral("both.mp4")), 2));
        m_stand.start(m_media.path(), m_tools.path(), StandInBridge::Searches, QStringLiteral("再生テスト"));
    }

    void resultsComeInOrderWithTheirPictures() {
        const SearchOutcome s = SearchVideos(QStringLiteral("cats and dogs"), StopFlag());
        QCOMPARE(s.result, 0);
        // Twenty, the entries without a playable ID left out, in the resolver's order.
        QCOMPARE(s.found.size(), 20);
        for (int n = 0; n < 20; ++n) {
            QCOMPARE(s.found.at(n).id, foundId(n));
            QCOMPARE(s.found.at(n).title, QStringLiteral("cats and dogs %1").arg(n));
            QCOMPARE(s.found.at(n).channel, QStringLiteral("Channel %1").arg(n));
            QCOMPARE(s.found.at(n).duration, 61 * n + 5);
            QCOMPARE(s.found.at(n).thumbnail, QStringLiteral("/thumb/") + foundId(n));
        }
        // The picture comes through the bridge from the address the resolver named: the small one.
        const QImage first = QImage::fromData(FetchThumbnail(s.found.at(3).thumbnail, StopFlag()));
        QCOMPARE(first.size(), QSize(120, 68));
        QCOMPARE(QColor(first.pixel(60, 34)).hue() / 10, QColor::fromHsv(3 * 17, 200, 200).hue() / 10);
        QCOMPARE(m_stand.site->count(QStringLiteral("GET /pic/found3.jpg 200")), 1);
        QCOMPARE(m_stand.site->count(QStringLiteral("?large")), 0);
    }

    // The window shows each result's picture, title, channel and length, in order.
    void theWindowListsThemWithTheirPictures() {
        QWidget owner;
        owner.show();
        CSearchDlg search;
        search.Create(&owner);
        search.Open(QStringLiteral("window rows"));
        QTRY_VERIFY_WITH_TIMEOUT(!search.Searching(), 15000);
        QCOMPARE(search.m_listCtrl->topLevelItemCount(), 20);
        for (int n = 0; n < 20; ++n) {
            const QTreeWidgetItem *row = search.m_listCtrl->topLevelItem(n);
            QCOMPARE(row->text(0), QStringLiteral("window rows %1").arg(n));
            QCOMPARE(row->text(1), QStringLiteral("Channel %1").arg(n));
            QCOMPARE(row->text(2), DurationText(61 * n + 5));
            QVERIFY2(!row->icon(0).isNull(), qPrintable(row->text(0)));
        }
        QCOMPARE(search.m_listCtrl->topLevelItem(1)->text(2), QStringLiteral("1:06"));
    }

    // Whatever is typed, the resolver gets our own arguments and, after "--", our prefix and
    // the words: never an option, another address, or another count.
    void hostileWordsReachTheResolverOnlyAsWords_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("words");
        QTest::newRow("an option") << QStringLiteral("--exec") << QStringLiteral("--exec");
        QTest::newRow("an option with its value") << QStringLiteral("-o x.mp4") << QStringLiteral("-o x.mp4");
        QTest::newRow("the prefix itself") << QStringLiteral("ytsearch1:x") << QStringLiteral("ytsearch1:x");
        QTest::newRow("a colon first") << QStringLiteral(":x") << QStringLiteral(":x");
        QTest::newRow("an address") << QStringLiteral("https://127.0.0.1:1/watch?v=AbCdEfGhIjK")
                                    << QStringLiteral("https://127.0.0.1:1/watch?v=AbCdEfGhIjK");
        QTest::newRow("10,000 characters") << QString(10000, u'y') << QString(200, u'y');
        QTest::newRow("a NUL") << QStringLiteral("a") + QChar(0) + QStringLiteral("--exec") << QStringLiteral("a--exec");
        QTest::newRow("a line end") << QStringLiteral("cats\n--exec=rm") << QStringLiteral("cats--exec=rm");
    }
    void hostileWordsReachTheResolverOnlyAsWords() {
        QFETCH(QString, typed);
        QFETCH(QString, words);
        const SearchOutcome s = SearchVideos(typed, StopFlag());
        QCOMPARE(s.result, 0);
        QCOMPARE(s.found.first().title, words + QStringLiteral(" 0"));
        const QStringList last = m_stand.runs().last();
        const QStringList first = m_stand.runs().first();
        QCOMPARE(last.size(), first.size());
        QCOMPARE(last.mid(0, last.size() - 1), first.mid(0, first.size() - 1));
        QCOMPARE(last.mid(last.size() - 4),
                 (QStringList{QStringLiteral("--flat-playlist"), QStringLiteral("-J"), QStringLiteral("--"),
                              QStringLiteral("ytsearch20:") + words}));
    }

    // What reaches the service uncleaned (another client) is cleaned there the same way.
    void theServiceCleansWordsItself() {
        const auto get = [this](const QByteArray &q) {
            return HttpGet((m_stand.bridge->origin() + QStringLiteral("/search?q=")).toUtf8() + q.toPercentEncoding(),
                           HttpOptions(), [](const char *, std::size_t) { return true; })
                .status;
        };
        QCOMPARE(get(QByteArray("raw") + '\0' + "\x01--exec\n " + QByteArray(300, 'z')), 200L);
        QCOMPARE(m_stand.runs().last().last(), QStringLiteral("ytsearch20:raw--exec ") + QString(190, u'z'));
        // An address too long to be a request: refused before any search.
        const int before = m_stand.runs().size();
        QCOMPARE(get(QByteArray(10000, 'z')), 414L);
        QCOMPARE(m_stand.runs().size(), before);
    }

    void answersAreKeptPerQuery() {
        const QString query = QStringLiteral("ytsearch20:kept words");
        QCOMPARE(SearchVideos(QStringLiteral("kept words"), StopFlag()).result, 0);
        QCOMPARE(SearchVideos(QStringLiteral("  kept words "), StopFlag()).found.size(), 20);
        QCOMPARE(runsFor(query), 1);
        QCOMPARE(SearchVideos(QStringLiteral("kept words too"), StopFlag()).result, 0);
        QCOMPARE(runsFor(QStringLiteral("ytsearch20:kept words too")), 1);
        // No words, no search.
        const int before = m_stand.runs().size();
        const SearchOutcome none = SearchVideos(QStringLiteral(" \x01 "), StopFlag());
        QCOMPARE(none.result, 0);
        QCOMPARE(none.found.size(), 0);
        QCOMPARE(m_stand.runs().size(), before);
    }

    void onlyPlainAddressesOfSmallImagesAreRelayed() {
        const SearchOutcome s = SearchVideos(QStringLiteral("odd pictures"), StopFlag());
        QCOMPARE(s.result, 0);
        QCOMPARE(pictureStatus(s.found.at(0).thumbnail), 200L);
        QCOMPARE(pictureStatus(s.found.at(1).thumbnail), 502L);  // larger than 256 KiB
        QCOMPARE(pictureStatus(s.found.at(2).thumbnail), 502L);  // not an image
        QVERIFY(FetchThumbnail(s.found.at(1).thumbnail, StopFlag()).isEmpty());
        // An ftp address is no picture at all, and no older one stands in for it.
        QCOMPARE(s.found.at(3).thumbnail, QString());
        QCOMPARE(pictureStatus(QStringLiteral("/thumb/") + foundId(3)), 404L);
        QCOMPARE(pictureStatus(QStringLiteral("/thumb/NeverFound1")), 404L);
    }

    // The resolver's failure in the classes a Load has, and the window's text for each.
    void aFailureNamesItsClass_data() {
        QTest::addColumn<QString>("words");
        QTest::addColumn<QByteArray>("problem");
        QTest::addColumn<QString>("shown");
        QTest::newRow("rate limit") << "fail now" << QByteArray("ratelimited")
                                    << "動画サービスへの要求が多すぎるため、しばらく検索できません。時間をおいてもう一度お試しください。";
        QTest::newRow("no network") << "fail offline" << QByteArray("offline")
                                    << "インターネットに接続できないため検索できません。ネットワークの接続を確かめてください。";
        QTest::newRow("bot check") << "fail bot" << QByteArray("signin")
                                   << "動画サービスがログイン（ロボットでないことの確認）を求めているため、検索できません。"
                                      "時間をおいてもう一度お試しください。";
    }
    void aFailureNamesItsClass() {
        QFETCH(QString, words);
        QFETCH(QByteArray, problem);
        QFETCH(QString, shown);
        const SearchOutcome s = SearchVideos(words, StopFlag());
        QCOMPARE(s.result, 1);
        QCOMPARE(s.problem, problem);
        QCOMPARE(SearchFailureText(s), shown);
        // A failure is not kept: the next search runs again.
        const int before = runsFor(QStringLiteral("ytsearch20:") + words);
        SearchVideos(words, StopFlag());
        QCOMPARE(runsFor(QStringLiteral("ytsearch20:") + words), before + 1);
    }

    void aResultPlaysThroughTheBridge() {
        const SearchOutcome s = SearchVideos(QStringLiteral("play one"), StopFlag());
        QCOMPARE(s.result, 0);
        Panel p;
        MovieEngine &engine = p.engine();
        p.dlg.LoadFound(s.found.at(2).id, s.found.at(2).title);
        QCOMPARE(engine.RequestedUrl(), MovieUrl(foundId(2)));
        QTRY_VERIFY_WITH_TIMEOUT(engine.Phase() == LoadPhase::Open, 30000);
        QCOMPARE(p.recorded(), 1);
        QCOMPARE(p.dlg.History().at(0).Title, QStringLiteral("play one 2"));
        // The title came with the result: the feed route was not asked.
        QCOMPARE(m_stand.bridge->countRequests(QStringLiteral("GET /feeds/")), 0);
        QVERIFY(m_stand.site->count(QStringLiteral("GET /m/")) > 0);
    }
};

QTEST_MAIN(TestSearch)
#include "test_search.moc"
