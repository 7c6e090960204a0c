// Viewing as the user is signed in, through the bridge: the browser chosen in the setting goes
// with the program's requests by name, reaches the resolver's command line as
// --cookies-from-browser and the service's log as the name, and nothing else; a reason that a
// signed-in session may mend offers the setting.
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "platform/Http.h"
#include "res/SignInBrowser.h"
#include "service/BridgeOnSite.h"
#include "video/ControlDlg.h"

namespace {
const QString kId = QStringLiteral("SignedIn001");
const QString kOther = QStringLiteral("SignedOut01");
const QString kTitle = QStringLiteral("ログインして見る");

// A file that can't be opened reads as no lines, so a resolver that never ran looks the same as an
// empty log. Empty lines are dropped, and with them any empty argument the wrapper wrote.
QStringList linesOf(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
}  // namespace

// Both folders last for the whole class: the media is made once, while each test starts a site and
// bridge of its own through start() and then reads back, through runsFor(), what the wrapper
// logged.
class TestBridgedSignIn : public QObject {
    Q_OBJECT
    QTemporaryDir m_media, m_tools;

    // The bridge on the site, its resolver a wrapper that writes each command line it is given
    // (one argument a line between ARGS and END) before running the stand-in.
    void start(BridgeOnSite &s, const QString &shape) {
        // The wrapper only appends and m_tools outlives each test. Without this, the kId run of
        // one test would still be counted in the next, which expects none.
        QFile::remove(argvLog());
        s.site = std::make_unique<MediaSite>(m_media.path(), 0, QStringLiteral("ok"));
        QVERIFY(s.site->port);
        // The hash gives each shape a plain file name. The shapes that are error messages hold
        // spaces and sometimes an apostrophe, which would end the single quotes around the paths
        // in the wrapper script.
        const QString standIn = MediaSite::writeResolver(m_tools.filePath(QStringLiteral("standin%1").arg(qHash(shape))),
                                                         s.site->origin(), shape, kTitle);
        const QString wrapper = m_tools.filePath(QStringLiteral("resolver%1").arg(qHash(shape)));
        QFile f(wrapper);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("#!/bin/bash\n{ echo ARGS; printf '%s\\n' \"$@\"; echo END; } >> '%1'\nexec '%2' \"$@\"\n")
                    .arg(argvLog(), standIn)
                    .toUtf8());
        // Closed before the bridge starts: the script has to be flushed to disk, and Linux may
        // refuse to execute a file still open for writing.
        f.close();
        QFile::setPermissions(wrapper, QFile::permissions(wrapper) | QFileDevice::ExeOwner);
        s.bridge = std::make_unique<LocalService>(
            LocalService::Bridge{s.site->origin() + QStringLiteral("/watch?v={id}"), wrapper, {}});
        QVERIFY2(s.bridge->isRunning(), qPrintable(s.bridge->errorString()));
        s.bridge->useAsOrigins();
    }
    QString argvLog() const { return m_tools.filePath(QStringLiteral("argv.log")); }
    // The command lines the resolver was given for id (not its --version), each as its arguments.
    QList<QStringList> runsFor(const QString &id) const {
        // A run counts only once its END is read, so one still being written is left out. Example:
        // ARGS, -J, --, an address ending in SignedIn001, END gives one run for SignedIn001.
        QList<QStringList> runs;
        QStringList run;
        for (const QString &line : linesOf(argvLog())) {
            if (line == QLatin1String("ARGS")) run.clear();
            else if (line == QLatin1String("END")) {
                // The -J test also keeps last() from being called on an empty list.
                if (run.contains(QStringLiteral("-J")) && run.last().endsWith(id)) runs << run;
            } else run << line;
        }
        return runs;
    }

private slots:
    void initTestCase() {
        // Picture and sound are separate files of 4 s each. testsrc yields RGB frames, which
        // libx264 would otherwise encode as 4:4:4, a format many decoders lack.
        QVERIFY(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("testsrc=size=160x120:rate=25"), QStringLiteral("-t"), QStringLiteral("4"),
                        QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                        QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                        QStringLiteral("-an"), m_media.filePath(QStringLiteral("video.mp4"))}));
        QVERIFY(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("sine=frequency=440:sample_rate=44100"), QStringLiteral("-t"), QStringLiteral("4"),
                        QStringLiteral("-vn"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                        m_media.filePath(QStringLiteral("audio.m4a"))}));
    }

    void theChosenBrowserReachesTheResolverByName() {
        BridgeOnSite s;
        start(s, QStringLiteral("split"));
        // A QVERIFY that fails inside start() returns from start() alone; going on could use a
        // bridge that was never made.
        if (QTest::currentTestFailed()) return;
        BridgedLoad l;
        QVERIFY(SetSignInBrowser(QStringLiteral("firefox")));
        QVERIFY(l.loadAndPlay(kId));
        const QList<QStringList> signedIn = runsFor(kId);
        QVERIFY2(signedIn.size() == 1, qPrintable(s.bridgeLog()));
        const QStringList &args = signedIn.first();
        const qsizetype at = args.indexOf(QStringLiteral("--cookies-from-browser"));
        // Options end at "--", so the name must come before it: with the option at 3, "--" must be
        // at 5 or later. A missing "--" gives -1 and fails too, which keeps at + 1 in range below.
        QVERIFY2(at >= 0 && at + 1 < args.indexOf(QStringLiteral("--")), qPrintable(args.join(' ')));
        QCOMPARE(args.at(at + 1), QStringLiteral("firefox"));
        // The log names the browser, and only the resolve carries it.
        QVERIFY2(!s.bridge->requestLines().filter(QStringLiteral("RESOLVE ") + kId).filter(QStringLiteral("signin=firefox")).isEmpty(),
                 qPrintable(s.bridgeLog()));
        // なし again: the next video's resolve reads no browser.
        QVERIFY(SetSignInBrowser(QString()));
        // The same panel loads again, so the changed setting has to take effect without a restart.
        // A second ID keeps its runs apart from the first in the log.
        QVERIFY(l.loadAndPlay(kOther));
        const QList<QStringList> signedOut = runsFor(kOther);
        QCOMPARE(signedOut.size(), 1);
        QVERIFY(!signedOut.first().contains(QStringLiteral("--cookies-from-browser")));
    }

    void aNameNoResolverReadsIsRefused() {
        BridgeOnSite s;
        start(s, QStringLiteral("split"));
        if (QTest::currentTestFailed()) return;
        for (const QString &route : {QStringLiteral("/feeds/api/videos/"), QStringLiteral("/v/")}) {
            HttpOptions options;
            const HttpResult r = HttpGet((s.bridge->origin() + route + kId + QStringLiteral("?zembrin-signin=netscape")).toUtf8(),
                                         options, [](const char *, std::size_t) { return true; });
            QCOMPARE(r.status, 400L);
        }
        QVERIFY(runsFor(kId).isEmpty());  // nothing was run for it
    }

    void aReasonASessionMayMendOffersTheSetting_data() {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<bool>("offer");
        // yt-dlp's lines (extractor/youtube/_video.py).
        QTest::newRow("bot check") << "error:Sign in to confirm you\u2019re not a bot. Use --cookies-from-browser or "
                                      "--cookies for the authentication."
                                   << true;
        QTest::newRow("age") << "error:Sign in to confirm your age. This video may be inappropriate for some users."
                             << true;
        QTest::newRow("members") << "error:Join this channel to get access to members-only content like this video, "
                                    "and other exclusive perks."
                                 << true;
        // This line also says "Sign in" and names the cookie options, yet expects no offer, so
        // matching on those words alone would fail here.
        QTest::newRow("private") << "error:Private video. Sign in if you've been granted access to this video. Use "
                                    "--cookies-from-browser or --cookies for the authentication."
                                 << false;
        QTest::newRow("removed") << "error:This video has been removed by the uploader" << false;
    }
    void aReasonASessionMayMendOffersTheSetting() {
        QFETCH(QString, shape);
        QFETCH(bool, offer);
        BridgeOnSite s;
        start(s, shape);
        if (QTest::currentTestFailed()) return;
        BridgedLoad l;
        // Watching starts before the load, so that no early signal is missed.
        QSignalSpy offered(&l.panel.dlg, &CControlDlg::signInMayHelp);
        l.load(kId);
        QStringList seen;
        // The condition is evaluated anew at each poll, so seen gathers what every take() returns.
        // Waiting for the message first gives the count of 0 its meaning: checked sooner, it would
        // pass before the failure had arrived.
        QTRY_VERIFY_WITH_TIMEOUT(!(seen += l.boxes.take()).isEmpty(), 30000);
        QCOMPARE(offered.size(), offer ? 1 : 0);
    }
};

QTEST_MAIN(TestBridgedSignIn)
#include "test_bridgedsignin.moc"
