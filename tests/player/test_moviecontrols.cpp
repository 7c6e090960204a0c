// The Player's own controls, keys and wheel, on the real window with real libmpv, and the
// volume and mute it keeps in Zembrin.ini.
#include <QFile>
#include <QMenu>
#include <QTimer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>
#include <cmath>

#include "support/Clip.h"
#include "platform/AppContext.h"
#include "platform/Profile.h"
#include "player/MovieAccessible.h"
#include "player/MovieControls.h"
#include "player/MovieWindow.h"
#include "player/PlayerDlg.h"
#include "res/SettingsFile.h"
#include "player/Shockwaveflash1.h"

namespace {
constexpr double kClipSeconds = 12;
using Part = MovieControls::Part;
}  // namespace

class TestMovieControls : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;  // the program folder: Zembrin.ini goes here
    QString m_clip;

    QString ini() const { return m_dir.filePath(QStringLiteral("Zembrin.ini")); }

    // A shown Player at its own size, playing the clip, with the focus on the picture.
    std::unique_ptr<CPlayerDlg> player() {
        // A run starts: the one read of Zembrin.ini (the control panel's first step in the program).
        SettingsFile::Program().Load();
        auto d = std::make_unique<CPlayerDlg>();
        d->Create(nullptr);
        d->show();
        // On a loaded display the first activation can be lost: ask again before giving up.
        bool active = false;
        for (int attempt = 0; attempt < 4 && !active; ++attempt) {
            d->activateWindow();
            active = QTest::qWaitForWindowActive(d.get(), 5000);
        }
        if (!active) {
            qWarning("the Player did not become the active window");
            return nullptr;
        }
        d->Engine()->LoadMovie(0, m_clip);
        if (!QTest::qWaitFor([&] { return d->Engine()->State().timePos > 0.3; }, 30000)) {
            qWarning("the movie did not start playing");
            return nullptr;
        }
        return d;
    }
    static const PlaybackState &state(CPlayerDlg &d) { return d.Engine()->State(); }
    // The pointer moves over the middle of the picture (two moves: one to the spot where the
    // last test left it would not count as a move).
    static void hover(CPlayerDlg &d) {
        const QPoint mid = d.Flash()->rect().center();
        QTest::mouseMove(d.Flash()->Surface(), mid - QPoint(7, 3));
        QTest::mouseMove(d.Flash()->Surface(), mid);
    }
    // Keys and the pointer come to the window the picture is drawn in, as from the display.
    static QWindow *surface() { return QGuiApplication::focusWindow(); }
    static void key(Qt::Key k) { QTest::keyClick(surface(), k); }
    // Pauses and puts the movie at `at` seconds, then waits until it is there.
    static bool pausedAt(CPlayerDlg &d, double at) {
        MovieEngine &e = *d.Engine();
        e.SetPaused(true);
        e.SeekTo(at);
        return QTest::qWaitFor([&] { return state(d).paused && std::abs(state(d).timePos - at) < 0.2; }, 15000);
    }

private slots:
    void initTestCase() {
        qputenv("ZEMBRIN_NO_AUDIO", "1");
        QVERIFY(m_dir.isValid());
        m_clip = m_dir.filePath(QStringLiteral("clip.mp4"));
        QVERIFY(MakeClip(m_clip, kClipSeconds, QStringLiteral("320x240")));
        GetAppContext().CurrentDir = m_dir.path();
    }
    void init() { QFile::remove(ini()); }

    void spacePausesAndResumes_data() {
        QTest::addColumn<int>("k");
        QTest::newRow("Space") << int(Qt::Key_Space);
        QTest::newRow("K") << int(Qt::Key_K);
    }
    void spacePausesAndResumes() {
        QFETCH(int, k);
        auto d = player();
        QVERIFY(d);
        QCOMPARE(QApplication::focusWidget(), d->Flash());
        QCOMPARE(MovieStateText(*d->Flash()), QStringLiteral("再生中"));
        key(Qt::Key(k));
        QTRY_VERIFY_WITH_TIMEOUT(state(*d).paused, 10000);
        // What a screen reader is told follows the key.
        QCOMPARE(MovieStateText(*d->Flash()), QStringLiteral("一時停止中"));
        // Stopped: the position stays where it is.
        QTest::qWait(300);
        const double stopped = d->Engine()->State().timePos;
        QTest::qWait(700);
        QCOMPARE(d->Engine()->State().timePos, stopped);
        key(Qt::Key(k));
        QTRY_VERIFY_WITH_TIMEOUT(!state(*d).paused, 10000);
        QCOMPARE(MovieStateText(*d->Flash()), QStringLiteral("再生中"));
        QTRY_VERIFY_WITH_TIMEOUT(d->Engine()->State().timePos > stopped + 0.3, 10000);
    }

    void keysSeek_data() {
        QTest::addColumn<int>("k");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::newRow("Right 5 s on") << int(Qt::Key_Right) << 2.0 << 7.0;
        QTest::newRow("Left 5 s back") << int(Qt::Key_Left) << 8.0 << 3.0;
        QTest::newRow("L 10 s on") << int(Qt::Key_L) << 1.0 << 11.0;
        QTest::newRow("J 10 s back") << int(Qt::Key_J) << 10.5 << 0.5;
        QTest::newRow("Home to the start") << int(Qt::Key_Home) << 6.0 << 0.0;
        QTest::newRow("5 to the half") << int(Qt::Key_5) << 1.0 << kClipSeconds / 2;
        QTest::newRow("0 to the start") << int(Qt::Key_0) << 6.0 << 0.0;
        QTest::newRow("9 to nine tenths") << int(Qt::Key_9) << 1.0 << kClipSeconds * 0.9;
    }
    void keysSeek() {
        QFETCH(int, k);
        QFETCH(double, from);
        QFETCH(double, to);
        auto d = player();
        QVERIFY(d);
        QVERIFY(pausedAt(*d, from));
        key(Qt::Key(k));
        QTRY_VERIFY2_WITH_TIMEOUT(std::abs(d->Engine()->State().timePos - to) < 0.3,
                                  qPrintable(QString::number(d->Engine()->State().timePos)), 15000);
        QVERIFY(state(*d).paused);  // seeking leaves a paused movie paused
    }

    void keysMuteAndVolume() {
        auto d = player();
        QVERIFY(d);
        d->Engine()->SetVolume(50);
        QTRY_COMPARE(state(*d).volume, 50.0);
        QVERIFY(!state(*d).mute);
        key(Qt::Key_M);
        QTRY_VERIFY(state(*d).mute);
        QTRY_COMPARE(d->Engine()->PropertyText("mute"), QStringLiteral("yes"));
        key(Qt::Key_M);
        QTRY_VERIFY(!state(*d).mute);
        key(Qt::Key_Up);
        QTRY_COMPARE(d->Engine()->PropertyText("volume").toDouble(), 55.0);
        key(Qt::Key_Down);
        key(Qt::Key_Down);
        QTRY_COMPARE(d->Engine()->PropertyText("volume").toDouble(), 45.0);
        // Never past full volume.
        d->Engine()->SetVolume(98);
        key(Qt::Key_Up);
        QTRY_COMPARE(d->Engine()->PropertyText("volume").toDouble(), 100.0);
        // Esc still does not close the Player.
        key(Qt::Key_Escape);
        QTest::qWait(100);
        QVERIFY(d->isVisible());
    }

    void wheelChangesVolume_data() {
        QTest::addColumn<QList<int>>("deltas");
        QTest::addColumn<double>("volume");
        QTest::newRow("one notch up") << QList<int>{120} << 65.0;
        QTest::newRow("two notches down") << QList<int>{-120, -120} << 50.0;
        QTest::newRow("half notches add up") << QList<int>{60, 60, 60} << 65.0;
    }
    void wheelChangesVolume() {
        QFETCH(QList<int>, deltas);
        QFETCH(double, volume);
        auto d = player();
        QVERIFY(d);
        d->Engine()->SetVolume(60);
        QTRY_COMPARE(state(*d).volume, 60.0);
        const QPoint at = d->Flash()->rect().center();
        for (int delta : deltas) {
            QWheelEvent wheel(at, d->Flash()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(d->Flash()->Surface(), &wheel);
        }
        QTRY_COMPARE(d->Engine()->PropertyText("volume").toDouble(), volume);
    }

    void controlsShowOnMoveAndHideWhenIdle() {
        auto d = player();
        QVERIFY(d);
        MovieControls *c = d->Flash()->Controls();
        QTRY_VERIFY_WITH_TIMEOUT(!c->IsVisible(), 15000);
        hover(*d);
        QTRY_VERIFY(c->IsVisible());
        // Over the bottom of the picture, across its whole width.
        QCOMPARE(c->Rect().bottom(), d->Flash()->rect().bottom());
        QCOMPARE(c->Rect().width(), d->Flash()->width());
        QVERIFY(c->Rect().height() < d->Flash()->height() / 3);
        // They are drawn: the band darkens the bottom of the picture.
        const QImage shown = d->Flash()->grabFramebuffer();
        c->SetVisible(false);
        const QImage bare = d->Flash()->grabFramebuffer();
        c->SetVisible(true);
        const int y = c->PartRect(Part::Play).center().y();
        int darker = 0;
        for (int x = 0; x < bare.width(); ++x)
            if (qGray(shown.pixel(x, y)) < qGray(bare.pixel(x, y))) ++darker;
        QVERIFY2(darker > bare.width() / 2, qPrintable(QString::number(darker)));
        QTRY_VERIFY_WITH_TIMEOUT(!c->IsVisible(), 15000);
        // A key brings them back.
        key(Qt::Key_Up);
        QTRY_VERIFY(c->IsVisible());
    }

    // Playing, the Player draws the movie's frames as they come. Paused with its controls shown,
    // it has nothing to do: no timer, queued call or repaint reaches it until something changes.
    // Played again from outside the picture (the desktop's controls), the controls go when idle.
    void drawsWhilePlayingWakesNothingWhilePaused() {
        auto d = player();
        QVERIFY(d);
        MovieControls *c = d->Flash()->Controls();
        MovieEngine *engine = &*d->Engine();
        const quint64 framesBefore = d->Flash()->FramesDrawn();
        const double timeBefore = state(*d).timePos;
        QTRY_VERIFY_WITH_TIMEOUT(state(*d).timePos > timeBefore + 1, 15000);
        // 25 frames a second of movie; a busy machine may drop some, never most.
        QVERIFY2(d->Flash()->FramesDrawn() >= framesBefore + 8, qPrintable(QString::number(d->Flash()->FramesDrawn() - framesBefore)));
        hover(*d);
        QTRY_VERIFY(c->IsVisible());
        key(Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(state(*d).paused, 10000);
        // The whole clip is read ahead by now (it is small), and the count the key started has
        // run out.
        QTRY_VERIFY_WITH_TIMEOUT(state(*d).bufferedEnd >= kClipSeconds - 0.5, 15000);
        const auto timers = d->findChildren<QTimer *>();
        QTRY_VERIFY_WITH_TIMEOUT(std::none_of(timers.begin(), timers.end(), [](QTimer *t) { return t->isActive(); }),
                                 10000);
        QTest::qWait(200);

        struct Wakes : QObject {
            QObject *player, *engine, *surface;
            QStringList seen;
            bool eventFilter(QObject *o, QEvent *e) override {
                const auto t = e->type();
                if (t != QEvent::Timer && t != QEvent::MetaCall && t != QEvent::UpdateRequest) return false;
                for (QObject *p = o; p; p = p->parent())
                    if (p == player || p == engine || p == surface) {
                        seen << QStringLiteral("%1 to %2").arg(int(t)).arg(QString::fromLatin1(o->metaObject()->className()));
                        break;
                    }
                return false;
            }
        } wakes;
        wakes.player = d.get();
        wakes.engine = engine;
        wakes.surface = d->Flash()->Surface();
        qApp->installEventFilter(&wakes);
        QTest::qWait(4000);  // longer than the controls' idle time
        qApp->removeEventFilter(&wakes);
        QVERIFY2(wakes.seen.isEmpty(), qPrintable(wakes.seen.join(QStringLiteral(", "))));
        QVERIFY(c->IsVisible());

        engine->SetPaused(false);
        QTRY_VERIFY_WITH_TIMEOUT(!state(*d).paused, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!c->IsVisible(), 15000);
    }

    // What the display shows, not a picture drawn afresh: the frames reach it as they come,
    // and with the controls shown every frame carries them.
    void framesReachTheScreenUnderTheControls() {
        auto d = player();
        QVERIFY(d);
        MovieControls *c = d->Flash()->Controls();
        QTRY_VERIFY_WITH_TIMEOUT(!c->IsVisible(), 15000);
        QWindow *w = d->Flash()->Surface();
        auto onScreen = [w] { return w->screen()->grabWindow(w->winId()).toImage(); };
        const QImage bare = onScreen();
        QVERIFY(!bare.isNull());
        QTRY_VERIFY_WITH_TIMEOUT(onScreen() != bare, 5000);  // the pattern moves on screen

        const QRect band = c->Rect();
        auto meanGray = [&band](const QImage &img) {
            qint64 sum = 0;
            for (int y = band.top(); y <= band.bottom(); ++y)
                for (int x = band.left(); x <= band.right(); ++x) sum += qGray(img.pixel(x, y));
            return double(sum) / (qint64(band.width()) * band.height());
        };
        const double bareGray = meanGray(bare);
        hover(*d);
        QTRY_VERIFY(c->IsVisible());
        QTest::qWait(300);
        for (int i = 0; i < 6; ++i) {
            const double shown = meanGray(onScreen());
            QVERIFY2(shown < bareGray * 0.75, qPrintable(QStringLiteral("%1 against %2").arg(shown).arg(bareGray)));
            QTest::qWait(150);
        }
    }

    void noControlsOverAFailure() {
        auto d = player();
        QVERIFY(d);
        hover(*d);
        QTRY_VERIFY(d->Flash()->Controls()->IsVisible());
        // The movie goes and its reason shows: nothing left to control.
        d->Engine()->LoadMovie(0, m_dir.filePath(QStringLiteral("missing.mp4")));
        QTRY_VERIFY_WITH_TIMEOUT(!d->Engine()->ErrorText().isEmpty(), 15000);
        QTRY_VERIFY(!d->Flash()->Controls()->IsVisible());
        hover(*d);
        key(Qt::Key_Space);
        QTest::qWait(200);
        QVERIFY(!d->Flash()->Controls()->IsVisible());
    }

    void controlsScaleWithTheWindow() {
        auto d = player();
        QVERIFY(d);
        hover(*d);
        MovieControls *c = d->Flash()->Controls();
        QTRY_VERIFY(c->IsVisible());
        const int small = c->Rect().height();
        const int smallPlay = c->PartRect(Part::Play).width();
        d->resize(d->width() * 2, d->height() * 2);
        QTRY_COMPARE(c->Rect().width(), d->Flash()->width());
        QVERIFY(c->Rect().height() > small * 3 / 2);
        QVERIFY(c->PartRect(Part::Play).width() > smallPlay * 3 / 2);
        QCOMPARE(c->Rect().bottom(), d->Flash()->rect().bottom());
    }

    void clicksOnTheControls() {
        auto d = player();
        QVERIFY(d);
        QVERIFY(pausedAt(*d, 1.0));
        MovieControls *c = d->Flash()->Controls();
        hover(*d);
        QTRY_VERIFY(c->IsVisible());
        QCOMPARE(c->TimeText(), QStringLiteral("0:01 / 0:12"));
        // A click at three quarters of the seek bar goes to three quarters of the movie.
        const QRect seek = c->PartRect(Part::Seek);
        QTest::mouseClick(d->Flash()->Surface(), Qt::LeftButton, {}, QPoint(seek.left() + seek.width() * 3 / 4, seek.center().y()));
        QTRY_VERIFY2_WITH_TIMEOUT(std::abs(d->Engine()->State().timePos - kClipSeconds * 0.75) < 0.3,
                                  qPrintable(QString::number(d->Engine()->State().timePos)), 15000);
        QTRY_COMPARE(c->TimeText(), QStringLiteral("0:09 / 0:12"));
        // Dragged along the bar, it lands where the button is let go.
        QTest::mousePress(d->Flash()->Surface(), Qt::LeftButton, {}, QPoint(seek.left() + seek.width() / 2, seek.center().y()));
        QTest::mouseMove(d->Flash()->Surface(), QPoint(seek.left() + seek.width() / 4, seek.center().y()));
        QTest::mouseRelease(d->Flash()->Surface(), Qt::LeftButton, {}, QPoint(seek.left() + seek.width() / 4, seek.center().y()));
        QTRY_VERIFY2_WITH_TIMEOUT(std::abs(d->Engine()->State().timePos - kClipSeconds * 0.25) < 0.3,
                                  qPrintable(QString::number(d->Engine()->State().timePos)), 15000);
        // Play, then pause again.
        QTest::mouseClick(d->Flash()->Surface(), Qt::LeftButton, {}, c->PartRect(Part::Play).center());
        QTRY_VERIFY(!state(*d).paused);
        QTest::mouseClick(d->Flash()->Surface(), Qt::LeftButton, {}, c->PartRect(Part::Play).center());
        QTRY_VERIFY(state(*d).paused);
        // Mute, and a quarter of the volume bar.
        QTest::mouseClick(d->Flash()->Surface(), Qt::LeftButton, {}, c->PartRect(Part::Mute).center());
        QTRY_VERIFY(state(*d).mute);
        const QRect vol = c->PartRect(Part::Volume);
        QTest::mouseClick(d->Flash()->Surface(), Qt::LeftButton, {}, QPoint(vol.left() + vol.width() / 4, vol.center().y()));
        QTRY_VERIFY(std::abs(state(*d).volume - 25) <= 2);
        QTRY_VERIFY(!state(*d).mute);  // setting a volume turns the sound back on
    }

    void rightClickOpensTheMenu() {
        auto d = player();
        QVERIFY(d);
        QStringList items, qualities;
        QTimer::singleShot(300, this, [&items, &qualities] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu) return;
            for (QAction *a : menu->actions()) {
                items << a->text();
                if (a->text() == QStringLiteral("画質"))
                    for (QAction *q : a->menu()->actions()) qualities << q->text() + (q->isChecked() ? "*" : "");
            }
            menu->close();
        });
        QTest::mouseClick(d->Flash()->Surface(), Qt::RightButton, {}, d->Flash()->rect().center());
        QTRY_COMPARE(items, (QStringList{QStringLiteral("一時停止"), QStringLiteral("ループ再生"), QStringLiteral("再生速度"),
                                         QStringLiteral("次へ"), QStringLiteral("前へ"), QStringLiteral("字幕"),
                                         QStringLiteral("画質")}));
        // A file of its own has the one picture: 自動 alone, marked.
        QCOMPARE(qualities, QStringList{QStringLiteral("自動*")});
    }

    // [ and ] step through the speeds, held at the ends, Backspace is 標準 again; the menu
    // picks any of them, the one playing marked; the engine plays at it and the controls say so.
    void speedFromKeysAndMenu() {
        auto d = player();
        QVERIFY(d);
        MovieEngine &e = *d->Engine();
        const auto speed = [&e] { return e.PropertyText("speed").toDouble(); };
        key(Qt::Key_BracketRight);
        QTRY_COMPARE(speed(), 1.25);
        key(Qt::Key_BracketLeft);
        key(Qt::Key_BracketLeft);
        QTRY_COMPARE(speed(), 0.75);
        for (int i = 0; i < 4; ++i) key(Qt::Key_BracketLeft);
        QTRY_COMPARE(speed(), 0.25);
        QTRY_VERIFY(d->Flash()->Controls()->TimeText().endsWith(QStringLiteral("  ×0.25")));
        key(Qt::Key_Backspace);
        QTRY_COMPARE(speed(), 1.0);
        QTRY_VERIFY2(!d->Flash()->Controls()->TimeText().contains(QChar(0xD7)), qPrintable(d->Flash()->Controls()->TimeText()));
        for (int i = 0; i < 6; ++i) key(Qt::Key_BracketRight);
        QTRY_COMPARE(speed(), 2.0);

        QStringList offered;
        QString marked;
        QTimer::singleShot(300, this, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu) return;
            for (QAction *a : menu->actions()) {
                if (!a->menu() || a->text() != QStringLiteral("再生速度")) continue;
                for (QAction *s : a->menu()->actions()) {
                    offered << s->text();
                    if (s->isChecked()) marked = s->text();
                }
                for (QAction *s : a->menu()->actions())
                    if (s->text() == QStringLiteral("1.5")) s->trigger();
            }
            menu->close();
        });
        QTest::mouseClick(d->Flash()->Surface(), Qt::RightButton, {}, d->Flash()->rect().center());
        QTRY_COMPARE(offered, (QStringList{QStringLiteral("0.25"), QStringLiteral("0.5"), QStringLiteral("0.75"),
                                           QStringLiteral("標準"), QStringLiteral("1.25"), QStringLiteral("1.5"),
                                           QStringLiteral("1.75"), QStringLiteral("2")}));
        QCOMPARE(marked, QStringLiteral("2"));
        QTRY_COMPARE(speed(), 1.5);
        // The pitch is kept: mpv's tempo filter is on.
        QTRY_COMPARE(e.PropertyText("audio-pitch-correction"), QStringLiteral("yes"));
        // Out of range: refused, the speed stays.
        QVERIFY(!e.SetSpeed(4));
        QVERIFY(!e.SetSpeed(0));
        QVERIFY(!e.SetSpeed(std::nan("")));
        QTest::qWait(100);
        QCOMPARE(speed(), 1.5);
        e.SetSpeed(1);
    }

    void doubleClickDoesNothing() {
        auto d = player();
        QVERIFY(d);
        const QRect before = d->geometry();
        QTest::mouseDClick(d->Flash()->Surface(), Qt::LeftButton, {}, QPoint(d->Flash()->width() / 2, 10));
        QTest::qWait(300);
        QVERIFY(!d->isFullScreen());
        QVERIFY(!d->isMaximized());
        QCOMPARE(d->geometry(), before);
        QVERIFY(!state(*d).paused);
    }

    void soundSurvivesARestart() {
        {
            auto d = player();
            QVERIFY(d);
            key(Qt::Key_Down);
            key(Qt::Key_Down);
            key(Qt::Key_M);
            QTRY_VERIFY(state(*d).mute);
            QTRY_COMPARE(state(*d).volume, 90.0);
            // Saved a moment after the change, without waiting for the end.
            QTRY_COMPARE_WITH_TIMEOUT(GetPrivateProfileString(u"SYSTEM", u"VOLUME", {}, 10, ini()),
                                      QStringLiteral("90"), 10000);
            QTRY_COMPARE(GetPrivateProfileString(u"SYSTEM", u"MUTE", {}, 10, ini()), QStringLiteral("1"));
            key(Qt::Key_Up);  // closed before this one is saved: saved on the way out
            QTRY_COMPARE(state(*d).volume, 95.0);
        }
        QCOMPARE(GetPrivateProfileString(u"SYSTEM", u"VOLUME", {}, 10, ini()), QStringLiteral("95"));
        auto d = player();
        QVERIFY(d);
        QTRY_COMPARE(d->Engine()->PropertyText("volume").toDouble(), 95.0);
        QTRY_COMPARE(d->Engine()->PropertyText("mute"), QStringLiteral("yes"));
        QVERIFY(state(*d).mute);
    }

    void soundFromTheFile_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("volume");
        QTest::addColumn<bool>("mute");
        QTest::newRow("both kept") << QByteArray("[SYSTEM]\r\nVIDEOID=abc\r\nVOLUME=35\r\nMUTE=1\r\n") << 35 << true;
        QTest::newRow("none yet") << QByteArray("[SYSTEM]\r\nVIDEOID=abc\r\n") << 100 << false;
        QTest::newRow("not numbers") << QByteArray("[SYSTEM]\r\nVOLUME=loud\r\nMUTE=yes\r\n") << 100 << false;
        QTest::newRow("out of range") << QByteArray("[SYSTEM]\r\nVOLUME=150\r\nMUTE=2\r\n") << 100 << false;
        QTest::newRow("negative") << QByteArray("[system]\r\nvolume=-5\r\nmute=0\r\n") << 100 << false;
        QTest::newRow("zero and quoted") << QByteArray("[SYSTEM]\r\nVOLUME=\"0\"\r\nMUTE= 1 \r\n") << 0 << true;
    }
    void soundFromTheFile() {
        QFETCH(QByteArray, file);
        QFETCH(int, volume);
        QFETCH(bool, mute);
        QFile f(ini());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
        f.close();
        auto d = player();
        QVERIFY(d);
        QTRY_COMPARE(d->Engine()->PropertyText("volume").toDouble(), double(volume));
        QTRY_COMPARE(d->Engine()->PropertyText("mute"), QString::fromLatin1(mute ? "yes" : "no"));
        // Reading the file does not write it.
        d.reset();
        QFile g(ini());
        QVERIFY(g.open(QIODevice::ReadOnly));
        QCOMPARE(g.readAll(), file);
    }
};

QTEST_MAIN(TestMovieControls)
#include "test_moviecontrols.moc"
