// When Load opens the search instead of the format message, and the words a search sends.
#include <QTest>

#include "video/VideoSearch.h"

// Checks three functions of VideoSearch.h as plain input and output tables. For each test, Qt Test
// first runs the slot of the same name ending in _data, then calls the test once per row, so a
// failing row does not stop the later ones. The rows share no state and can be reordered freely. A
// column's name and type must match the QFETCH that reads it.
class TestSearchWords : public QObject {
    Q_OBJECT
private slots:
    void loadOpensTheSearchExactlyOnWords_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("search");
        QTest::newRow("words and blanks") << QStringLiteral("cats and dogs") << true;
        QTest::newRow("Japanese") << QStringLiteral("猫の動画") << true;
        QTest::newRow("one word with a sign") << QStringLiteral("c++") << true;
        QTest::newRow("starts like an option") << QStringLiteral("-o x.mp4") << true;
        QTest::newRow("the resolver's own prefix") << QStringLiteral("ytsearch20:cats") << true;
        QTest::newRow("a tab between words") << QStringLiteral("cats\tdogs") << true;
        QTest::newRow("ten characters: a mistyped ID") << QStringLiteral("AbCdEfGhIj") << false;
        QTest::newRow("twelve characters") << QStringLiteral("AbCdEfGhIjKL") << false;
        QTest::newRow("one word an ID could hold") << QStringLiteral("cats") << false;
        QTest::newRow("ID characters only, - and _") << QStringLiteral("abc-def_12") << false;
        QTest::newRow("an ID") << QStringLiteral("AbCdEfGhIjK") << false;
        // Exactly eleven characters, blanks and sign included, so the length decides here; "cats
        // and dogs" above has thirteen and is a search.
        QTest::newRow("eleven characters with a blank: an ID as typed") << QStringLiteral("cats & dogs") << false;
        QTest::newRow("a link with its ID") << QStringLiteral("see http://h/watch?v=AbCdEfGhIjK") << false;
        // The blank alone would make this look like words, but a link prefix outweighs it; the
        // next row expects the same whatever the prefix's case.
        QTest::newRow("a link without an ID") << QStringLiteral("http://h/watch more") << false;
        QTest::newRow("a secure link without an ID") << QStringLiteral("HTTPS://h/x y") << false;
        QTest::newRow("another scheme") << QStringLiteral("ftp://h/watch?v=AbCdEfGhIjK") << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("blanks only") << QStringLiteral("   ") << false;
        QTest::newRow("control characters only") << QStringLiteral("\x01\x02\x7f") << false;
    }
    void loadOpensTheSearchExactlyOnWords() {
        QFETCH(QString, text);
        QFETCH(bool, search);
        QCOMPARE(IsSearchWords(text), search);
    }

    void wordsAreCleanedBeforeTheyGo_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");
        QTest::newRow("as typed") << QStringLiteral("cats and dogs") << QStringLiteral("cats and dogs");
        QTest::newRow("blanks at the ends") << QStringLiteral("  猫  ") << QStringLiteral("猫");
        // The line break is removed, not turned into a blank, so the parts join up. The \x01
        // escape ends at t because t is no hex digit; a letter from a to f there would be read
        // into it.
        QTest::newRow("control characters dropped")
            << QStringLiteral("ca\x01ts\ndo") + QChar(0) + QStringLiteral("gs") << QStringLiteral("catsdogs");
        // The limit counts characters, not UTF-16 units: the next row goes in as 203 units and
        // comes out as 201, which is 199 letters and one two-unit emoji.
        QTest::newRow("cut at 200") << QString(250, u'x') << QString(200, u'x');
        // 199 letters and a character outside the basic plane: counted as one, never split.
        QTest::newRow("a pair at the cut")
            << QString(199, u'x') + QStringLiteral("😀😀") << QString(199, u'x') + QStringLiteral("😀");
    }
    void wordsAreCleanedBeforeTheyGo() {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        QCOMPARE(SearchWordsOf(typed), sent);
    }

    void lengthsReadAsClocks_data() {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("unknown") << -1 << QString();
        QTest::newRow("seconds") << 5 << QStringLiteral("0:05");
        // 754 is 12 * 60 + 34. In the next row 3723 is 3600 + 2 * 60 + 3, and the minutes gain a
        // leading zero because hours precede them.
        QTest::newRow("minutes") << 754 << QStringLiteral("12:34");
        QTest::newRow("hours") << 3723 << QStringLiteral("1:02:03");
    }
    void lengthsReadAsClocks() {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(DurationText(seconds), text);
    }
};

// Runs under a QCoreApplication, so no display is needed; a test here that created a widget would
// need QTEST_MAIN.
QTEST_GUILESS_MAIN(TestSearchWords)
#include "test_searchwords.moc"
