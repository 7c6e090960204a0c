// Opening libmpv at run time, and the movie control when it cannot be opened.
#include <QTest>
#include <dlfcn.h>

#include "player/MpvApi.h"
#include "player/PlayerDlg.h"
#include "player/MovieControls.h"
#include "player/Shockwaveflash1.h"

// Opens libmpv through a table of function pointers and checks that the movie window and control
// keep working when the program's own engine cannot be opened. The slots share one process and
// depend on their order: the environment variable is set and libmpv's absence confirmed first,
// then a table row loads the real library. The window tests come after that and go through Mpv(),
// which still returns null because it looks under the name that does not exist. They follow a
// movie request from being held, through being dropped, to a blank white picture.
class TestMpvApi : public QObject {
    Q_OBJECT

    static bool mpvInProcess() {
        // RTLD_NOLOAD gives a handle only if the library is already in the process, so asking
        // never loads it. A handle that does come back adds a reference, which dlclose returns.
        void *h = dlopen("libmpv.so.2", RTLD_NOW | RTLD_NOLOAD);
        if (h) dlclose(h);
        return h != nullptr;
    }

private slots:
    void initTestCase() {
        // The program's engine is looked for under a name that does not exist.
        qputenv("ZEMBRIN_MPV_LIBRARY", "libmpv-not-installed.so.9");
        // Linked with the movie control, yet libmpv is not loaded until asked for.
        QVERIFY(!mpvInProcess());
    }

    void loadFindsEveryFunctionOrNothing_data() {
        QTest::addColumn<QByteArrayList>("names");
        QTest::addColumn<bool>("loads");
        QTest::newRow("no such library") << QByteArrayList{"libmpv-not-installed.so.9"} << false;
        QTest::newRow("library without mpv's functions") << QByteArrayList{"libz.so.1"} << false;
        // Load tries the names in order, so a first name that cannot be opened must not end the
        // search.
        QTest::newRow("falls back to the next name") << QByteArrayList{"libmpv-not-installed.so.9", "libmpv.so.2"}
                                                     << true;
    }
    void loadFindsEveryFunctionOrNothing() {
        QFETCH(QByteArrayList, names);
        QFETCH(bool, loads);
        // The list borrows its pointers from names, which has to stay alive and unchanged until
        // Load returns. The closing null marks the end, since no count is passed.
        std::vector<const char *> list;
        for (const QByteArray &n : names) list.push_back(n.constData());
        list.push_back(nullptr);
        MpvApi api;
        QCOMPARE(MpvApi::Load(list.data(), api), loads);
        if (!loads) {
            QVERIFY(!api.create && !api.render_context_free);  // nothing half-filled
            return;
        }
        QVERIFY(mpvInProcess());
        QVERIFY(api.create && api.initialize && api.terminate_destroy && api.set_option_string &&
                api.request_log_messages && api.observe_property && api.set_wakeup_callback && api.wait_event &&
                api.command_ret && api.command_async && api.free_node_contents && api.get_property && api.get_property_string &&
                api.set_property && api.set_property_string && api.free && api.error_string &&
                api.render_context_create && api.render_context_set_update_callback &&
                api.render_context_update && api.render_context_render && api.render_context_free);
        // The functions are libmpv's own.
        QCOMPARE(QByteArray(api.error_string(MPV_ERROR_NOMEM)), QByteArray("memory allocation failed"));
        mpv_handle *h = api.create();
        QVERIFY(h);
        // Options that steer start-up must be set between create and initialize; with "config" at
        // "no", a user's mpv.conf cannot alter the result.
        QVERIFY(api.set_option_string(h, "config", "no") >= 0);
        QVERIFY(api.initialize(h) >= 0);
        // mpv allocates this string, so it goes back through api.free and not the C library's
        // free.
        char *idle = api.get_property_string(h, "idle");
        QVERIFY(idle);
        api.free(idle);
        api.terminate_destroy(h);
    }

    void withoutTheLibraryTheWindowStillWorks() {
        QCOMPARE(Mpv(), nullptr);
        CPlayerDlg d;
        d.Create(nullptr);
        CShockwaveflash1 *flash = d.Flash();
        QVERIFY(flash);
        // Held for the engine, then dropped when there is none.
        d.PlayVideo(QStringLiteral("AbCdEfGhIjK"));
        QVERIFY(!flash->Engine().RequestedUrl().isEmpty());
        // The window has not been shown yet, so the request is still waiting and the missing
        // engine has not been noticed.
        QCOMPARE(flash->Engine().Phase(), LoadPhase::WaitingForCore);
        d.resize(300, 200);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // The request is dropped only once the event loop has run after showing, hence the
        // polling.
        QTRY_VERIFY(flash->Engine().RequestedUrl().isEmpty());
        QCOMPARE(flash->Engine().Phase(), LoadPhase::Idle);
        QVERIFY(!flash->Engine().HasCore());
        QVERIFY(!flash->Engine().HasRenderer());
        QVERIFY(flash->Engine().ErrorText().isEmpty());
        QVERIFY(flash->Engine().PropertyText("vo").isEmpty());

        d.PlayVideo(QStringLiteral("AbCdEfGhIjK"));
        // Now that the engine is known to be missing, the request is gone by the time PlayVideo
        // returns, so no polling is needed.
        QVERIFY(flash->Engine().RequestedUrl().isEmpty());
        QTest::qWait(100);
        QVERIFY(!flash->Engine().HasVideo());
        QVERIFY(!flash->Engine().HasCore());
        // A plain white area that still fills the window.
        const QImage img = flash->grabFramebuffer();
        QVERIFY(!img.isNull());
        // The mask removes the alpha byte, leaving only red, green and blue to compare.
        QCOMPARE(img.pixel(img.width() / 2, img.height() / 2) & 0xFFFFFF, 0xFFFFFFu);
        d.resize(400, 300);
        QTRY_COMPARE(flash->geometry(), d.rect());
    }

    void withoutTheLibraryTheControlAloneStaysWhite() {
        // Declared before the control so that it is destroyed after it.
        MovieEngine engine;
        CShockwaveflash1 w(engine);
        w.resize(200, 100);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_VERIFY(engine.Missing());
        QVERIFY(!engine.HasCore());
        engine.LoadMovie(0, QStringLiteral("/nonexistent/clip.mp4"));
        QVERIFY(engine.RequestedUrl().isEmpty());
        QVERIFY(!engine.HasVideo());
        QVERIFY(engine.ErrorText().isEmpty());
        // Keys, wheel and pointer find no engine: no controls come up, nothing breaks.
        QTest::keyClick(&w, Qt::Key_Space);
        QTest::mouseMove(&w, QPoint(100, 50));
        QVERIFY(!w.Controls()->IsVisible());
        const QImage img = w.grabFramebuffer();
        QVERIFY(!img.isNull());
        // One point at the centre and two near opposite corners: in a 200 by 100 picture the last
        // pixel is (199, 99), so (197, 97) lies two pixels in.
        for (const QPoint p : {QPoint(2, 2), QPoint(100, 50), QPoint(197, 97)})
            QCOMPARE(img.pixel(p) & 0xFFFFFF, 0xFFFFFFu);
    }
};

QTEST_MAIN(TestMpvApi)
#include "test_mpvapi.moc"
