// The picture quality's rules: which heights the 画質 menu offers for a video, which one it
// marks, how the cap goes onto the movie URL, and what Zembrin.ini may hold.
#include <QTemporaryDir>
#include <QTest>

#include "platform/AppContext.h"
#include "player/PictureQuality.h"
#include "support/TestFiles.h"

// Runs the picture quality functions over tables of input and expected result, one rule to each
// pair of slots. A video's line counts become the offered heights, a stored choice is matched
// against such a list to find the marked one, and a cap is added to a movie URL. Zero stands for
// 自動 throughout. The last pair takes the setting through a real ini file in a temporary folder:
// load, read, store and save.
class TestPictureQuality : public QObject {
    Q_OBJECT
private slots:
    void offered_data() {
        QTest::addColumn<QList<int>>("video");
        QTest::addColumn<QList<int>>("want");
        QTest::newRow("the usual four and more") << QList<int>{2160, 1440, 1080, 720, 480, 360, 240, 144}
                                                 << QList<int>{1080, 720, 480, 360};
        QTest::newRow("some") << QList<int>{720, 360} << QList<int>{720, 360};
        // Each line count is rounded up to the nearest of 360, 480, 720 and 1080: 800 gives 1080,
        // 534 gives 720 and 356 gives 360. Nothing rounds to 480 here, so it is left out.
        QTest::newRow("a wide film's lines count for the height above") << QList<int>{800, 534, 356}
                                                                         << QList<int>{1080, 720, 360};
        QTest::newRow("just above a height") << QList<int>{721, 481, 361} << QList<int>{1080, 720, 480};
        QTest::newRow("small pictures only") << QList<int>{240, 144} << QList<int>{};
        // The lower edge: 241 still counts as 360, while 240 in the row above counts for nothing.
        QTest::newRow("just above 240") << QList<int>{241} << QList<int>{360};
        // The upper edge: 1081 has no height above it to round to and is dropped, not lowered to
        // 1080.
        QTest::newRow("large pictures only") << QList<int>{2160, 1081} << QList<int>{};
        QTest::newRow("none") << QList<int>{} << QList<int>{};
    }
    void offered() {
        QFETCH(QList<int>, video);
        QFETCH(QList<int>, want);
        // The comparison includes order, so the heights must come highest first.
        QCOMPARE(OfferedHeights(video), want);
    }

    void marked_data() {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QList<int>>("offered");
        QTest::addColumn<int>("want");
        QTest::newRow("offered") << 720 << QList<int>{1080, 720, 360} << 720;
        // The choice acts as an upper limit: with 720 missing, 480 is the largest offered height
        // that does not exceed it.
        QTest::newRow("not offered: the one below") << 720 << QList<int>{1080, 480, 360} << 480;
        // When every offered height is above the choice, the highest is marked and not the
        // nearest: 480 against 1080 and 720 gives 1080.
        QTest::newRow("none below: the highest") << 480 << QList<int>{1080, 720} << 1080;
        QTest::newRow("自動") << 0 << QList<int>{1080, 720} << 0;
        QTest::newRow("nothing offered") << 720 << QList<int>{} << 0;
    }
    void marked() {
        QFETCH(int, choice);
        QFETCH(QList<int>, offered);
        QFETCH(int, want);
        QCOMPARE(MarkedHeight(choice, offered), want);
    }

    void texts() {
        QCOMPARE(QualityText(0), QStringLiteral("自動"));
        QCOMPARE(QualityText(1080), QStringLiteral("1080p"));
    }

    void urls_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("cap");
        QTest::addColumn<QString>("want");
        const QString movie = QStringLiteral("http://h/v/abc?version=3&rel=0&autoplay=1&loop=1");
        QTest::newRow("自動: the URL as it is") << movie << 0 << movie;
        QTest::newRow("a cap") << movie << 720 << movie + QStringLiteral("&zembrin-height=720");
        // The cap is joined with "?" when the URL has no query and with "&" when it has one.
        QTest::newRow("no query yet") << QStringLiteral("http://h/v/abc") << 360
                                      << QStringLiteral("http://h/v/abc?zembrin-height=360");
    }
    void urls() {
        QFETCH(QString, url);
        QFETCH(int, cap);
        QFETCH(QString, want);
        QCOMPARE(WithHeightCap(url, cap), want);
    }

    // QUALITY holds one of the offered heights; anything else reads as 自動, and so is stored.
    void settings_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("want");
        QTest::newRow("720") << QByteArray("[SYSTEM]\r\nQUALITY=720\r\n") << 720;
        QTest::newRow("missing") << QByteArray("[SYSTEM]\r\nVIDEOID=a\r\n") << 0;
        // Unlike a video's line count, a stored 540 is not rounded to a neighbouring height; it
        // reads as 0.
        QTest::newRow("a height not offered") << QByteArray("[SYSTEM]\r\nQUALITY=540\r\n") << 0;
        QTest::newRow("a word") << QByteArray("[SYSTEM]\r\nQUALITY=high\r\n") << 0;
        QTest::newRow("negative") << QByteArray("[SYSTEM]\r\nQUALITY=-360\r\n") << 0;
    }
    void settings() {
        QFETCH(QByteArray, file);
        QFETCH(int, want);
        QTemporaryDir dir;
        // Load and Save find Zembrin.ini through CurrentDir, so it must point at the temporary
        // folder before either is called.
        GetAppContext().CurrentDir = dir.path();
        writeFile(dir.filePath(QStringLiteral("Zembrin.ini")), file);
        SettingsFile &s = SettingsFile::Program();
        s.Load();
        QCOMPARE(ReadQuality(s), want);
        // Storing 480 first makes the later 0 a real change. In rows that already read as 0, a
        // StoreQuality that ignored 540 would otherwise go unnoticed.
        StoreQuality(s, 480);
        QCOMPARE(ReadQuality(s), 480);
        StoreQuality(s, 540);
        QCOMPARE(ReadQuality(s), 0);
        QVERIFY(s.Save(SettingsFile::Report::LogOnly));
        // None of the input files contains "QUALITY=0", so finding it shows that Save wrote the
        // replaced value to disk.
        QVERIFY(readFile(dir.filePath(QStringLiteral("Zembrin.ini"))).contains("QUALITY=0"));
    }
};

QTEST_GUILESS_MAIN(TestPictureQuality)
#include "test_picturequality.moc"
