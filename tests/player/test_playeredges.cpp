// The Player's small rules at their edges: the seconds the countdown shows, and the key C when
// the kept language is not among the movie's tracks.
#include <QTest>

#include "player/Captions.h"
#include "player/FailureText.h"

class TestPlayerEdges : public QObject {
    Q_OBJECT
private slots:
    // Whole seconds still to wait, counted up: "1" until the very start, never "0" before it.
    void countdownSeconds_data() {
        QTest::addColumn<qint64>("msLeft");
        QTest::addColumn<QString>("shown");
        QTest::newRow("past") << qint64(-200) << QStringLiteral("再生まであと 0 秒");
        QTest::newRow("a millisecond") << qint64(1) << QStringLiteral("再生まであと 1 秒");
        QTest::newRow("just under a second") << qint64(999) << QStringLiteral("再生まであと 1 秒");
        QTest::newRow("a second") << qint64(1000) << QStringLiteral("再生まであと 1 秒");
        QTest::newRow("just over a second") << qint64(1001) << QStringLiteral("再生まであと 2 秒");
        QTest::newRow("a second and a third") << qint64(1333) << QStringLiteral("再生まであと 2 秒");
        QTest::newRow("four seconds") << qint64(4000) << QStringLiteral("再生まであと 4 秒");
    }
    void countdownSeconds() {
        QFETCH(qint64, msLeft);
        QFETCH(QString, shown);
        QCOMPARE(CountdownText(msLeft), shown);
    }

    // C with captions off in a language this movie lacks: the movie's first track comes on,
    // not the missing language (which would show nothing).
    void toggleWithoutTheKeptLanguage() {
        const QList<CaptionTrack> tracks{{QStringLiteral("ja"), CaptionKind::Made, QString()},
                                         {QStringLiteral("en"), CaptionKind::Generated, QString()}};
        const CaptionChoice keptOff{true, false, QStringLiteral("de"), CaptionKind::Made};
        const CaptionChoice next = ToggledCaption(keptOff, tracks, -1);
        QCOMPARE(next, (CaptionChoice{true, true, QStringLiteral("ja"), CaptionKind::Made}));
        QCOMPARE(PickCaption(tracks, next), 0);
    }
};

QTEST_GUILESS_MAIN(TestPlayerEdges)
#include "test_playeredges.moc"
