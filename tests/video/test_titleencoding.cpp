// The text side of the lookup: the title cut, and UTF-8 -> UTF-16 -> CP932 -> UTF-16.
#include <QTest>

#include "platform/CodePage.h"
#include "video/TitleEncoding.h"
#include "video/TitleLookup.h"

namespace {
// What FetchVideoInfo makes of a body.
QString convert(const QByteArray &utf8) { return Cp932ToUtf16(Utf16ToAnsi(Utf8ToUtf16(utf8))); }
}  // namespace

// Checks, row by row, how a title is cut out of a text and what the code page conversions leave of
// it. Qt Test runs a slot once for each row its _data twin adds, so column names and types must
// match the QFETCH calls. The conversion rows go through convert, the whole chain; the last two
// slots call its first two steps alone, because a blank at the end of the chain does not tell
// which step lost the character.
class TestTitleEncoding : public QObject {
    Q_OBJECT
private slots:
    void extractTitle_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::newRow("reference kept") << "<title type='text'>A &amp; B</title>" << "A &amp; B";
        QTest::newRow("first of two") << "<title>A</title><title>B</title>" << "A";
        // The first closing tag in the text counts, even one ahead of the opening tag, so nothing
        // is left to cut out here.
        QTest::newRow("closing tag first") << "</title><title>A</title>" << "";
        QTest::newRow("no closing tag") << "<title>A" << "";
        QTest::newRow("no >") << "<title with no greater-than sign" << "";
        QTest::newRow("empty element") << "<title></title>" << "";
        QTest::newRow("no title") << "<entry><name>A</name></entry>" << "";
        QTest::newRow("blanks and breaks kept") << "<entry>\n<title> A\r\n B </title>" << " A\r\n B ";
        // The opening tag is matched by its prefix, so a longer name passes too, and the title
        // starts after the next greater-than sign.
        QTest::newRow("longer element name") << "<titles>X</title>" << "X";
        QTest::newRow("case-sensitive") << "<TITLE>A</TITLE><title>B</title>" << "B";
        QTest::newRow("> search starts at <title") << "a>b<title x='1'>T</title>" << "T";
    }
    void extractTitle() {
        QFETCH(QString, text);
        QFETCH(QString, title);
        QCOMPARE(ExtractTitle(text), title);
    }

    void conversion_data() {
        QTest::addColumn<QByteArray>("utf8");
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << QByteArray("<title>Abc 123</title>") << "<title>Abc 123</title>";
        QTest::newRow("japanese, 3-byte") << QByteArray("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE5\x8B\x95\xE7\x94\xBB")
                                          << QString::fromUtf8("日本語の動画");
        QTest::newRow("half-width kana and 2-byte") << QByteArray("\xEF\xBD\xB1\xC2\xA7") << QString::fromUtf8("ｱ§");
        // The literal is split because b is a hex digit and would otherwise be read into the \x9C
        // escape.
        QTest::newRow("hangul -> one blank") << QByteArray("a\xED\x95\x9C" "b") << "a b";
        QTest::newRow("above U+FFFF -> two blanks") << QByteArray("a\xF0\x9F\x98\x80" "b") << "a  b";
        QTest::newRow("bom dropped") << QByteArray("\xEF\xBB\xBF<t>") << "<t>";
        // Decoding gives U+FEFF twice; the leading one is dropped, the second has no CP932 form
        // and turns into a blank.
        QTest::newRow("bom only first") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFx") << " x";
        // The size 5 carries the zero byte into the array; without it the constructor itself would
        // stop at ab.
        QTest::newRow("stops at zero byte") << QByteArray("ab\0cd", 5) << "ab";
        // Each byte that starts no character becomes U+FFFD, which CP932 lacks: a blank.
        QTest::newRow("stray continuation") << QByteArray("a\x80" "b") << "a b";
        QTest::newRow("byte F8 and above") << QByteArray("a\xF8\xFF" "b") << "a  b";
        QTest::newRow("cut off at end") << QByteArray("a\xE6\x97") << "a  ";
        // The two bytes of the broken sequence give a blank each, but the a that interrupts it is
        // kept and 日 after it decodes normally.
        QTest::newRow("cut off by ascii") << QByteArray("\xE6\x97" "a\xE6\x97\xA5") << QString::fromUtf8("  a日");
        QTest::newRow("overlong slash") << QByteArray("\xC0\xAF\xE0\x80\xAF") << "     ";
        QTest::newRow("encoded surrogate") << QByteArray("\xED\xA0\x80") << "   ";
        QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << "    ";
    }
    void conversion() {
        QFETCH(QByteArray, utf8);
        QFETCH(QString, text);
        QCOMPARE(convert(utf8), text);
    }

    void utf8ToUtf16() {
        // Decoded faithfully before CP932 sees it: a pair for U+1F600, U+FFFD per bad byte.
        QCOMPARE(Utf8ToUtf16("\xF0\x9F\x98\x80"), QString::fromUtf8("😀"));
        // The byte order mark survives this step; Utf16ToAnsi is the one that drops it.
        QCOMPARE(Utf8ToUtf16("\xEF\xBB\xBFx"), QString(QChar(0xFEFF)) + QLatin1Char('x'));
        QCOMPARE(Utf8ToUtf16("\xE6\x97"), QString(2, QChar(0xFFFD)));
        // A lead byte that would run past the end of a sized buffer reads nothing beyond it.
        const QByteArray cut = QByteArray("\xF0\x9F\x98\x80").left(3);
        QCOMPARE(Utf8ToUtf16(cut), QString(3, QChar(0xFFFD)));
    }

    void utf16ToAnsi() {
        // A second byte can lie in the ASCII range, as 7B does here.
        QCOMPARE(Utf16ToAnsi(QString::fromUtf8("日本")), QByteArray("\x93\xFA\x96\x7B"));
        QCOMPARE(Utf16ToAnsi(QString(QChar(0xFFFE)) + "a"), QByteArray("a"));
        QCOMPARE(Utf16ToAnsi(QStringLiteral("a") + QChar(0xFEFF)), QByteArray("a "));
        QCOMPARE(Utf16ToAnsi(QString()), QByteArray());
        // Lone surrogates have no form of their own.
        QCOMPARE(Utf16ToAnsi(QString(QChar(0xD83D)) + QChar(0xDE00)), QByteArray("  "));
    }
};

QTEST_APPLESS_MAIN(TestTitleEncoding)
#include "test_titleencoding.moc"
