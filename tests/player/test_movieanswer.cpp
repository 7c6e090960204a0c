// The sound's address that the engine takes from the movie's server: only a path on that same
// server, over http or https.
#include <QTest>

#include "player/MovieAnswer.h"

// Checks two pure parsers of what a movie's server reports, SeparateSoundUrl and MovieHeights,
// with no server or engine running. Each test has a _data function of the same name, which Qt Test
// runs first to fill a table; the test body then runs once for each row. In both tables an empty
// result stands for a refusal as well as for nothing reported.
class TestMovieAnswer : public QObject {
    Q_OBJECT
private slots:
    void address_data() {
        QTest::addColumn<QString>("movie");
        QTest::addColumn<QByteArray>("reported");
        QTest::addColumn<QString>("want");
        const QString movie = QStringLiteral("http://127.0.0.1:8080/v/abc?version=3");
        QTest::newRow("a path on the server") << movie << QByteArray("/v/abc?version=3&zembrin-stream=audio")
                                              << "http://127.0.0.1:8080/v/abc?version=3&zembrin-stream=audio";
        // Only the scheme and host come from the movie: its own path /v/a gives way to the whole
        // reported /v/a?s=1.
        QTest::newRow("https") << "https://h/v/a" << QByteArray("/v/a?s=1") << "https://h/v/a?s=1";
        QTest::newRow("none") << movie << QByteArray() << "";
        // Each refusal below is made by one check alone, so each check has a row that guards it.
        QTest::newRow("another server") << movie << QByteArray("//evil.example/a") << "";
        // Refused although host and port match the movie's: the report has to be a path, not an
        // address.
        QTest::newRow("a full address") << movie << QByteArray("http://127.0.0.1:8080/a") << "";
        QTest::newRow("another scheme") << movie << QByteArray("edl://a") << "";
        QTest::newRow("relative") << movie << QByteArray("a.m4a") << "";
        QTest::newRow("a line break") << movie << QByteArray("/a\r\nX: y") << "";
        QTest::newRow("beyond ASCII") << movie << QByteArray("/\xe9") << "";
        // The reported path is well formed here, so the refusal has to come from the movie's own
        // scheme.
        QTest::newRow("a local movie") << "file:///tmp/m.mp4" << QByteArray("/etc/passwd") << "";
        QTest::newRow("a movie with no scheme") << "/tmp/m.mp4" << QByteArray("/etc/passwd") << "";
    }
    void address() {
        QFETCH(QString, movie);
        QFETCH(QByteArray, reported);
        QFETCH(QString, want);
        QCOMPARE(SeparateSoundUrl(movie, reported), want);
    }

    // The heights the server names for the quality menu: all of the header, or nothing.
    void heights_data() {
        QTest::addColumn<QByteArray>("reported");
        QTest::addColumn<QList<int>>("want");
        QTest::newRow("several") << QByteArray("1080,720,360") << QList<int>{1080, 720, 360};
        QTest::newRow("blanks around") << QByteArray(" 720 , 480") << QList<int>{720, 480};
        QTest::newRow("one") << QByteArray("144") << QList<int>{144};
        QTest::newRow("none") << QByteArray() << QList<int>{};
        // One bad part empties the whole list; the good 1080 is not kept.
        QTest::newRow("a word") << QByteArray("1080,high") << QList<int>{};
        QTest::newRow("zero") << QByteArray("720,0") << QList<int>{};
        // Qt's own toInt would read this as 720, so a successful conversion is not enough.
        QTest::newRow("a sign") << QByteArray("+720") << QList<int>{};
        // Seven digits still fit an int, so overflow alone would not refuse this.
        QTest::newRow("too long a number") << QByteArray("1000000") << QList<int>{};
        QTest::newRow("an empty part") << QByteArray("720,,360") << QList<int>{};
        // The longest list accepted; the next row is one over.
        QTest::newRow("16 of them") << QByteArray("1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16")
                                    << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
        QTest::newRow("17 of them") << QByteArray("1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17") << QList<int>{};
    }
    void heights() {
        QFETCH(QByteArray, reported);
        QFETCH(QList<int>, want);
        QCOMPARE(MovieHeights(reported), want);
    }
};

QTEST_GUILESS_MAIN(TestMovieAnswer)
#include "test_movieanswer.moc"
