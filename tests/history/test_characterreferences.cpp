// Titles as shown: character references decoded, anything malformed left as it stands.
#include <QTest>

#include "history/CharacterReferences.h"

class TestCharacterReferences : public QObject {
    Q_OBJECT
private slots:
    // Rows whose two columns are equal state that the text must come back untouched, with no part
    // dropped or replaced.
    void decode_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shown");
        QTest::newRow("none") << QStringLiteral("テストパターン") << QStringLiteral("テストパターン");
        QTest::newRow("amp") << QStringLiteral("テストパターン &amp; 正弦波") << QStringLiteral("テストパターン & 正弦波");
        QTest::newRow("the five") << QStringLiteral("&lt;a&gt; &quot;b&quot; &apos;c&apos; &amp;") << QStringLiteral("<a> \"b\" 'c' &");
        QTest::newRow("decimal") << QStringLiteral("&#65;&#12354;") << QStringLiteral("Aあ");
        QTest::newRow("hexadecimal") << QStringLiteral("&#x41;&#X3042;&#x00e9;") << QStringLiteral("Aあé");
        // 0x1F600 equals 128512. The character lies above U+FFFF, so a QString holds it as two
        // UTF-16 units and one QChar cannot carry it.
        QTest::newRow("beyond U+FFFF") << QStringLiteral("&#x1F600;&#128512;") << QStringLiteral("\U0001F600\U0001F600");
        // Decoded output is not scanned again: "&amp;lt;" becomes "&lt;" and stops there, not "<".
        QTest::newRow("one pass only") << QStringLiteral("&amp;lt; &amp;#65;") << QStringLiteral("&lt; &#65;");
        QTest::newRow("names are case-sensitive") << QStringLiteral("&AMP; &Lt;") << QStringLiteral("&AMP; &Lt;");
        QTest::newRow("unknown name") << QStringLiteral("&nbsp;&copy;") << QStringLiteral("&nbsp;&copy;");
        QTest::newRow("no semicolon") << QStringLiteral("A &amp B &#65") << QStringLiteral("A &amp B &#65");
        QTest::newRow("bare ampersand") << QStringLiteral("A & B && C &; &#; &#x;") << QStringLiteral("A & B && C &; &#; &#x;");
        QTest::newRow("bad digits") << QStringLiteral("&#6a; &#x4G; &#-1; &# 65;") << QStringLiteral("&#6a; &#x4G; &#-1; &# 65;");
        // XML allows neither most control characters, nor surrogates, nor U+FFFE, nor anything
        // above U+10FFFF, so well-formed digits alone are not enough.
        QTest::newRow("not an XML character") << QStringLiteral("&#0; &#1; &#xD800; &#xFFFE; &#x110000;")
                                              << QStringLiteral("&#0; &#1; &#xD800; &#xFFFE; &#x110000;");
        // The number exceeds a 32-bit integer, so a wrapped value must not pass for a valid
        // character.
        QTest::newRow("too long") << QStringLiteral("&#99999999999999999999;") << QStringLiteral("&#99999999999999999999;");
        QTest::newRow("leading zeros") << QStringLiteral("&#x0000041;&#0065;") << QStringLiteral("AA");
        QTest::newRow("tab and line feed") << QStringLiteral("a&#9;b&#10;c") << QStringLiteral("a\tb\nc");
        // The first ampersand stays as text and the search resumes right after it, so the second
        // one still starts a reference. The last semicolon belongs to nothing and stays.
        QTest::newRow("ampersand before a reference") << QStringLiteral("&&amp;;") << QStringLiteral("&&;");
        QTest::newRow("semicolon far behind") << QStringLiteral("&amp A very long text without a reference end;")
                                              << QStringLiteral("&amp A very long text without a reference end;");
    }
    void decode() {
        QFETCH(QString, title);
        QFETCH(QString, shown);
        QCOMPARE(DecodeCharacterReferences(title), shown);
    }
};

QTEST_APPLESS_MAIN(TestCharacterReferences)
#include "test_characterreferences.moc"
