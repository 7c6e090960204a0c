#include <QTest>

#include "video/VideoId.h"

class TestVideoId : public QObject {
    Q_OBJECT
private slots:
    void extract_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("id");
        const QString host = QStringLiteral("http://www.example.com");
        QTest::newRow("bare 11") << "AbCdEfGhIjK" << "AbCdEfGhIjK";
        QTest::newRow("bare 10") << "AbCdEfGhIj" << "";
        QTest::newRow("bare 12") << "AbCdEfGhIjKL" << "";
        QTest::newRow("leading blank kept") << " AbCdEfGhIj" << " AbCdEfGhIj";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("watch url") << host + "/watch?v=AbCdEfGhIjK&feature=related" << "AbCdEfGhIjK";
        QTest::newRow("short id in url") << host + "/watch?v=AbC" << "AbC";
        QTest::newRow("v= ends input") << host + "/watch?v=" << "";
        QTest::newRow("no v=") << host + "/v/AbCdEfGhIjK" << "";
        QTest::newRow("first v= wins") << host + "/watch?nv=1&v=AbCdEfGhIjK" << "1&v=AbCdEfG";
        QTest::newRow("words before marker") << "see this " + host + "/watch?v=AbCdEfGhIjK" << "AbCdEfGhIjK";
        QTest::newRow("https") << "https://www.example.com/watch?v=AbCdEfGhIjK" << "";
        QTest::newRow("marker in capitals") << "HTTP://www.example.com/watch?v=AbCdEfGhIjK" << "";
        QTest::newRow("marker + abcd is 11 units") << "http://abcd" << "";
        QTest::newRow("v= before the marker") << "v=AbCdEfGhIjK http://x" << "AbCdEfGhIjK";
        QTest::newRow("nothing decoded or validated") << "http://x/?v=%41 #/&" << "%41 #/&";
        // Units, not characters: an emoji is two units of the eleven.
        QTest::newRow("surrogate pair counts two") << QString::fromUtf8("😀AbCdEfGhI") << QString::fromUtf8("😀AbCdEfGhI");
        QTest::newRow("japanese bare") << QString::fromUtf8("あいうえおかきくけこさ") << QString::fromUtf8("あいうえおかきくけこさ");
    }
    void extract() {
        QFETCH(QString, input);
        QFETCH(QString, id);
        QCOMPARE(ExtractVideoId(input), id);
    }
};

QTEST_APPLESS_MAIN(TestVideoId)
#include "test_videoid.moc"
