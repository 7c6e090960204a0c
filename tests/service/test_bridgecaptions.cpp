// Captions through both modes of the local service and the real control panel, Player and
// libmpv: the bridge in front of a media host of the test's own (tests/service/media_site.py,
// counting every request) whose stand-in resolver prints yt-dlp's subtitles and
// automatic_captions, and a catalog folder with <ID>.<lang>.vtt files.
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "platform/Http.h"
#include "platform/Profile.h"
#include "player/MovieAccessible.h"
#include "player/MovieControls.h"
#include "player/MovieWindow.h"
#include "service/BridgeOnSite.h"
#include "support/Clip.h"
#include "support/TestFiles.h"

namespace {
const QString kId = QStringLiteral("CaptionClip");
const QString kTitle = QStringLiteral("字幕つき");

QByteArray vtt(const QByteArray &text) { return "WEBVTT\n\n00:00:00.000 --> 00:01:00.000\n" + text + "\n"; }

QString subText(MovieEngine &e) { return e.PropertyText("sub-text"); }
bool showsCaptionTrack(MovieEngine &e) {
    return e.PropertyText("track-list").contains(QStringLiteral("\"type\":\"sub\"")) &&
           e.PropertyText("sid") != QLatin1String("no");
}

// The Player's 字幕 ▸ as the menu shows it; pick, when named, is chosen there.
QStringList captionMenu(CShockwaveflash1 *flash, const QString &pick = {}) {
    QStringList texts;
    QTimer::singleShot(200, flash, [&texts, pick] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu) return;
        for (QAction *a : menu->actions()) {
            if (a->text() != QStringLiteral("字幕") || !a->menu()) continue;
            for (QAction *item : a->menu()->actions()) {
                texts << item->text() + (item->isChecked() ? QStringLiteral(" ✓") : QString());
                if (item->text() == pick) item->trigger();
            }
        }
        menu->close();
    });
    QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(10, 10), flash->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(flash, &e);
    return texts;
}
}  // namespace

class TestBridgeCaptions : public QObject {
    Q_OBJECT

    QTemporaryDir m_media, m_tools;

    bool playing(MovieEngine &e) {
        return QTest::qWaitFor([&e] { return e.Phase() == LoadPhase::Open && e.State().timePos > 0.3; }, 30000);
    }

private slots:
    void initTestCase() {
        for (const char *tool : {"ffmpeg", "python3"})
            QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(), tool);
        QVERIFY(MakeClip(m_media.filePath(QStringLiteral("both.mp4")), 8));
        QVERIFY(WriteCaptionTracks(m_media.path()));
        // Bad ones: over 4 MiB, not WebVTT at all, an ASS file that would style itself.
        QVERIFY(writeFile(m_media.filePath(QStringLiteral("big.vtt")), vtt(QByteArray(4 << 20, 'a'))));
        QVERIFY(writeFile(m_media.filePath(QStringLiteral("bad.vtt")), "1\n00:00:00,000 --> 00:01:00,000\nSRT\n"));
        QVERIFY(writeFile(m_media.filePath(QStringLiteral("ass.vtt")),
                          "[Script Info]\nScriptType: v4.00+\n\n[Events]\nFormat: Layer, Start, End, Style, Name, "
                          "MarginL, MarginR, MarginV, Effect, Text\nDialogue: 0,0:00:00.00,0:01:00.00,Default,,0,0,0,,"
                          "{\\an8}ASS\n"));
    }

    // The menu names the languages in Japanese, marks generated and translated tracks and the
    // one in use; a first start shows the Japanese made by people; a choice in the menu plays
    // at once; C turns it off and on again (the track fetched once); the choice outlives the
    // program, and the accessible description names it.
    void chosenTrackPlaysTogglesAndIsKept() {
        BridgeOnSite s;
        s.start(m_media, m_tools, kTitle, 0, QStringLiteral("ok"), QStringLiteral("single+captions:"));
        if (QTest::currentTestFailed()) return;
        QByteArray kept;
        {
            BridgedLoad l;
            MovieEngine &e = l.engine;
            CShockwaveflash1 *flash = l.panel.movie();
            l.load(kId);
            QVERIFY(playing(e));
            QTRY_COMPARE_WITH_TIMEOUT(subText(e), QStringLiteral("ja の字幕"), 10000);
            QVERIFY(showsCaptionTrack(e));
            QCOMPARE(captionMenu(flash, QStringLiteral("English（自動生成）")),
                     (QStringList{"オフ", "日本語 ✓", "English", "English（自動生成）", "日本語（自動翻訳）",
                                  "français（自動翻訳）"}));
            QTRY_COMPARE_WITH_TIMEOUT(subText(e), QStringLiteral("asr-en の字幕"), 10000);
            QCOMPARE(MovieStateText(*flash), QStringLiteral("再生中、字幕: English（自動生成）"));
            flash->setFocus();
            QTest::keyClick(flash, Qt::Key_C);
            QTRY_COMPARE(e.PropertyText("sid"), QStringLiteral("no"));
            QCOMPARE(MovieStateText(*flash), QStringLiteral("再生中"));
            QCOMPARE(captionMenu(flash).first(), QStringLiteral("オフ ✓"));
            QTest::keyClick(flash, Qt::Key_C);
            QTRY_COMPARE_WITH_TIMEOUT(subText(e), QStringLiteral("asr-en の字幕"), 10000);
            // The 字幕 button on the controls does what C does.
            flash->Controls()->SetVisible(true);
            const QPoint button = flash->Controls()->PartRect(MovieControls::Part::Captions).center();
            QTest::mouseClick(flash->Surface(), Qt::LeftButton, {}, button);
            QTRY_COMPARE(e.PropertyText("sid"), QStringLiteral("no"));
            flash->Controls()->SetVisible(true);
            QTest::mouseClick(flash->Surface(), Qt::LeftButton, {}, button);
            QTRY_COMPARE_WITH_TIMEOUT(subText(e), QStringLiteral("asr-en の字幕"), 10000);
            QCOMPARE(s.site->count(QStringLiteral("/asr-en.vtt")), 1);
            QCOMPARE(s.site->count(QStringLiteral("/ja.vtt")), 1);
            QCOMPARE(s.site->count(QStringLiteral("/en.vtt")), 0);
            // Asked for with the media's request headers.
            QVERIFY2(s.site->requests().filter(QStringLiteral("/ja.vtt")).first().contains(QStringLiteral(" StandIn/1.0 ")),
                     qPrintable(s.siteLog()));
            QCOMPARE(e.Phase(), LoadPhase::Open);
            QCOMPARE(l.boxes.take(), QStringList());
            const QString ini = l.panel.dir.filePath(QStringLiteral("Zembrin.ini"));
            QCOMPARE(GetPrivateProfileString(u"SYSTEM", u"CAPTION", {}, 40, ini), QStringLiteral("on:en:auto"));
            l.panel.close();
            kept = readFile(ini);
        }
        // The next run: the same choice, in a movie that offers it.
        Panel next(kept);
        MessageBoxCatcher boxes;
        MovieEngine &e = next.engine();
        next.load(kId);
        QVERIFY(playing(e));
        QTRY_COMPARE_WITH_TIMEOUT(subText(e), QStringLiteral("asr-en の字幕"), 10000);
        // Loaded again: until its server answers, the movie offers nothing, and C waits for it.
        e.LoadMovie(0, MovieUrl(kId));
        QCOMPARE(e.Phase(), LoadPhase::Loading);
        QCOMPARE(e.Captions().size(), 0);
        QCOMPARE(e.CaptionInUse(), -1);
        e.ToggleCaption();
        QVERIFY(playing(e));
        QTRY_COMPARE_WITH_TIMEOUT(subText(e), QStringLiteral("asr-en の字幕"), 10000);
        QCOMPARE(boxes.take(), QStringList());
    }

    // Each bad caption: left out of the list, or it shows nothing; the movie plays on either way.
    void badCaptionsLeaveTheMoviePlaying_data() {
        QTest::addColumn<QString>("opts");
        QTest::addColumn<QString>("choice");  // Zembrin.ini's CAPTION
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<QString>("file");  // the host asked for it this often
        QTest::addColumn<int>("asked");
        QTest::newRow("refused by its host") << "refused" << "on:de:made" << "de" << true << "/refused-de.vtt" << 1;
        QTest::newRow("over 4 MiB") << "big" << "on:ko:made" << "ko" << true << "/big.vtt" << 1;
        QTest::newRow("not WebVTT") << "bad" << "on:zh-Hans:made" << "zh-Hans" << true << "/bad.vtt" << 1;
        QTest::newRow("an ASS file") << "ass" << "on:pt:made" << "pt" << true << "/ass.vtt" << 1;
        QTest::newRow("another host") << "far" << "on:es:made" << "es" << false << "/es.vtt" << 0;
        QTest::newRow("not http") << "ftp" << "on:it:made" << "it" << false << "/it.vtt" << 0;
    }
    void badCaptionsLeaveTheMoviePlaying() {
        QFETCH(QString, opts);
        QFETCH(QString, choice);
        QFETCH(QString, lang);
        QFETCH(bool, offered);
        QFETCH(QString, file);
        QFETCH(int, asked);
        BridgeOnSite s;
        s.start(m_media, m_tools, kTitle, 0, QStringLiteral("ok"), QStringLiteral("single+captions:") + opts);
        if (QTest::currentTestFailed()) return;
        Panel panel("[SYSTEM]\nCAPTION=" + choice.toLatin1() + "\n");
        MessageBoxCatcher boxes;
        MovieEngine &e = panel.engine();
        panel.load(kId);
        QVERIFY(playing(e));
        bool listed = false;
        for (const CaptionTrack &t : e.Captions()) listed = listed || t.lang == lang;
        QCOMPARE(listed, offered);
        QCOMPARE(e.Captions().size(), offered ? 6 : 5);
        QTest::qWait(1500);  // time for the track to come, had it been good
        QCOMPARE(subText(e), QString());
        if (offered) {
            // Asked for again, a while later: the bridge does not ask the host again for a
            // track it could not have in this Load; it answers one without cues.
            QTest::qWait(1200);
            QByteArray body;
            const HttpResult again = HttpGet(e.Captions().at(e.CaptionInUse()).url.toUtf8(), HttpOptions(),
                                             [&body](const char *data, size_t size) {
                                                 body.append(data, qsizetype(size));
                                                 return true;
                                             });
            QCOMPARE(again.status, 200L);
            QVERIFY2(body.startsWith("WEBVTT\n\nNOTE ") && !body.contains("-->"), body.constData());
        }
        QCOMPARE(s.site->count(file), asked);
        QCOMPARE(e.Phase(), LoadPhase::Open);
        QVERIFY(e.State().timePos > 0.3);
        QCOMPARE(boxes.take(), QStringList());
    }

    // More than 200 languages in a list: the first 200 are offered, the rest left out.
    void aLongListIsCut() {
        BridgeOnSite s;
        s.start(m_media, m_tools, kTitle, 0, QStringLiteral("ok"), QStringLiteral("single+captions:many"));
        if (QTest::currentTestFailed()) return;
        BridgedLoad l;
        l.load(kId);
        QVERIFY(playing(l.engine));
        int generated = 0;
        for (const CaptionTrack &t : l.engine.Captions()) generated += t.kind != CaptionKind::Made;
        QCOMPARE(l.engine.Captions().size() - generated, 2);
        // en-orig counts among the 200, and stands for en again.
        QCOMPARE(generated, 199);
    }

    // Catalog mode: <ID>.<lang>.vtt beside the clip. Its cues are text: an ASS override tag
    // reaches the renderer escaped, an HTML tag is dropped, WebVTT's own bold stays; a file of
    // another format is not shown, and the movie plays on.
    void catalogCaptionsAreText() {
        QTemporaryDir catalog;
        QVERIFY(MakeClip(catalog.filePath(kId + QStringLiteral(".mp4")), 8));
        QVERIFY(writeFile(catalog.filePath(kId + QStringLiteral(".ja.vtt")),
                          "\xEF\xBB\xBFWEBVTT\n\n00:00:00.000 --> 00:00:03.000\n{\\an8}上へ\n\n"
                          "00:00:03.000 --> 00:01:00.000\n<font color=\"red\">赤</font>と<b>太字</b>\n"));
        QVERIFY(writeFile(catalog.filePath(kId + QStringLiteral(".en.vtt")), readFile(m_media.filePath(QStringLiteral("ass.vtt")))));
        LocalService service(catalog.path());
        QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
        service.useAsOrigins();
        BridgedLoad l;
        MovieEngine &e = l.engine;
        l.load(kId);
        QVERIFY(playing(e));
        QCOMPARE(e.Captions().size(), 2);
        QCOMPARE(CaptionName(e.Captions().at(0)), QStringLiteral("日本語"));
        QCOMPARE(e.CaptionInUse(), 0);
        e.SetPaused(true);
        e.SeekTo(1);
        QTRY_VERIFY_WITH_TIMEOUT(e.PropertyText("sub-text-ass").contains(QStringLiteral("上へ")), 10000);
        QVERIFY2(e.PropertyText("sub-text-ass").startsWith(QStringLiteral("\\{\\an8\\}")), qPrintable(e.PropertyText("sub-text-ass")));
        e.SeekTo(4);
        QTRY_COMPARE_WITH_TIMEOUT(subText(e), QStringLiteral("赤と太字"), 10000);
        QVERIFY2(!e.PropertyText("sub-text-ass").contains(QStringLiteral("\\c")), qPrintable(e.PropertyText("sub-text-ass")));
        e.ChooseCaption(1);
        e.SetPaused(false);
        QTest::qWait(1500);
        QCOMPARE(subText(e), QString());
        QVERIFY(service.requestLines().filter(QStringLiteral("zembrin-caption=1")).size() > 0);
        QCOMPARE(e.Phase(), LoadPhase::Open);
        QCOMPARE(l.boxes.take(), QStringList());
    }
};

QTEST_MAIN(TestBridgeCaptions)
#include "test_bridgecaptions.moc"
