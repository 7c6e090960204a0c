/*
 * Checks the conversions between UTF-16 and code page 932 in both directions, byte for byte.
 * UnitToCp932 takes one code unit and gives no bytes when it has no counterpart; Cp932ToUtf16
 * accepts any bytes and puts a substitute where none fit; Utf16ToCp932Exact refuses text that
 * would not come back unchanged. The last two are tied together, since whatever the exact
 * conversion accepts is decoded again and must equal the input.
 */
#include <QTest>

#include "platform/CodePage.h"

class TestCodePage : public QObject {
    Q_OBJECT
private slots:
    void unitToCp932_data() {
        QTest::addColumn<int>("unit");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ascii") << 0x41 << QByteArray("A");
        QTest::newRow("hiragana") << 0x3042 << QByteArray("\x82\xA0");
        QTest::newRow("half-width katakana") << 0xFF71 << QByteArray("\xB1");
        QTest::newRow("kanji") << 0x65E5 << QByteArray("\x93\xFA");
        QTest::newRow("hangul") << 0xD55C << QByteArray();
        QTest::newRow("replacement char") << 0xFFFD << QByteArray();
        // A surrogate is half a character, and a single unit gives no chance to pair it, so
        // neither half yields bytes.
        QTest::newRow("lone high surrogate") << 0xD83D << QByteArray();
        QTest::newRow("lone low surrogate") << 0xDE00 << QByteArray();
    }
    void unitToCp932() {
        QFETCH(int, unit);
        QFETCH(QByteArray, bytes);
        QCOMPARE(UnitToCp932(static_cast<char16_t>(unit)), bytes);
    }

    void cp932ToUtf16_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("mixed") << QByteArray("a\x82\xA0\xB1\x93\xFA") << QString::fromUtf8("aあｱ日");
        // Bytes that start no character read as Windows reads them.
        QTest::newRow("lone lead byte at end") << QByteArray("a\x82") << QStringLiteral("a\u30FB");
        // The lead byte uses up the blank after it, so both become one U+30FB. The literal is
        // split because "\x20b" would be read as a single hex escape.
        QTest::newRow("invalid trail taken with its lead") << QByteArray("\x82\x20" "b") << QStringLiteral("\u30FBb");
        // Here the lead byte uses up the CR, and only the LF remains as line end.
        QTest::newRow("lead byte before a line end") << QByteArray("a\x81\r\nb") << QStringLiteral("a\u30FB\nb");
        QTest::newRow("unassigned pair") << QByteArray("\x85\x40") << QStringLiteral("\u30FB");
        QTest::newRow("0x80") << QByteArray("\x80x") << QStringLiteral("\u0080x");
        QTest::newRow("0xA0") << QByteArray("\xA0x") << QStringLiteral("\uF8F0x");
        QTest::newRow("0xFD-0xFF") << QByteArray("\xFD\xFE\xFF") << QStringLiteral("\uF8F1\uF8F2\uF8F3");
        // These are the two ends of the range: ten lead bytes, F0 to F9, with 188 trail bytes each
        // make 1880 characters, and U+E000 + 1879 is U+E757.
        QTest::newRow("user-defined area") << QByteArray("\xF0\x40\xF9\xFC") << QStringLiteral("\uE000\uE757");
    }
    void cp932ToUtf16() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(Cp932ToUtf16(bytes), text);
    }

    void longInputCrossesBuffer() {
        // More output than one internal buffer holds, with an invalid byte in the middle.
        QByteArray bytes;
        for (int i = 0; i < 5000; ++i) bytes += "\x82\xA0";
        // The stray lead byte takes the blank with it, leaving "z". It follows 10000 bytes of
        // valid pairs.
        bytes += "\x82 z";
        QString expected = QString(5000, QChar(0x3042)) + QChar(0x30FB) + QStringLiteral("z");
        QCOMPARE(Cp932ToUtf16(bytes), expected);
    }

    void utf16ToCp932Exact_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");  // "<no>" when it must be refused
        QTest::newRow("empty") << QString() << QByteArray();
        QTest::newRow("mixed") << QString::fromUtf8("a\r\nあｱ日") << QByteArray("a\r\n\x82\xA0\xB1\x93\xFA");
        QTest::newRow("bytes outside the table")
            << QStringLiteral("\u0080\uF8F0\uF8F1\uF8F2\uF8F3") << QByteArray("\x80\xA0\xFD\xFE\xFF");
        QTest::newRow("user-defined area") << QStringLiteral("\uE000") << QByteArray("\xF0\x40");
        // A best-fit conversion would write a similar character that reads back as a different
        // one, so these count as failures.
        QTest::newRow("best fit: wave dash") << QStringLiteral("\u301C") << QByteArray("<no>");
        QTest::newRow("best fit: yen sign") << QStringLiteral("\u00A5") << QByteArray("<no>");
        QTest::newRow("hangul") << QStringLiteral("a\uD55C") << QByteArray("<no>");
        QTest::newRow("outside the BMP") << QStringLiteral("\U0001F600") << QByteArray("<no>");
        QTest::newRow("lone surrogate") << QStringLiteral("x") + QChar(0xD800) << QByteArray("<no>");
        // The one bad character comes after 5000 good ones: a success on the early part must not
        // decide for the whole text.
        QTest::newRow("after a long run") << QString(5000, QChar(0x3042)) + QChar(0xD55C) << QByteArray("<no>");
    }
    void utf16ToCp932Exact() {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QByteArray out;
        const bool ok = Utf16ToCp932Exact(text, &out);
        QCOMPARE(ok, bytes != "<no>");
        if (ok) {
            QCOMPARE(out, bytes);
            QCOMPARE(Cp932ToUtf16(out), text);
        }
    }
};

QTEST_APPLESS_MAIN(TestCodePage)
#include "test_codepage.moc"
