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
        QTest::newRow("lone lead byte at end") << QByteArray("a\x82") << QStringLiteral("a\uFFFD");
        QTest::newRow("invalid trail") << QByteArray("\x82\x20" "b") << QStringLiteral("\uFFFD b");
        QTest::newRow("undefined single byte") << QByteArray("\xA0x") << QStringLiteral("\uFFFDx");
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
        bytes += "\x82 z";
        QString expected = QString(5000, QChar(0x3042)) + QChar(0xFFFD) + QStringLiteral(" z");
        QCOMPARE(Cp932ToUtf16(bytes), expected);
    }
};

QTEST_APPLESS_MAIN(TestCodePage)
#include "test_codepage.moc"
