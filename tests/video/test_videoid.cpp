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
        // One blank and ten letters make 11 units, and nothing is trimmed.
        QTest::newRow("leading blank kept") << " AbCdEfGhIj" << " AbCdEfGhIj";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("watch url") << host + "/watch?v=AbCdEfGhIjK&feature=related" << "AbCdEfGhIjK";
        // After v= up to 11 units are taken and fewer will do, while a bare ID or a short form
        // needs exactly 11.
        QTest::newRow("short id in url") << host + "/watch?v=AbC" << "AbC";
        QTest::newRow("v= ends input") << host + "/watch?v=" << "";
        QTest::newRow("no v=") << host + "/v/AbCdEfGhIjK" << "";
        // The match is on plain text, so the end of nv= counts, and the 11 units after it are
        // 1&v=AbCdEfG.
        QTest::newRow("first v= wins") << host + "/watch?nv=1&v=AbCdEfGhIjK" << "1&v=AbCdEfG";
        QTest::newRow("words before marker") << "see this " + host + "/watch?v=AbCdEfGhIjK" << "AbCdEfGhIjK";
        // Links a browser copies: https as http, and the short forms.
        QTest::newRow("https watch") << "https://www.example.com/watch?v=AbCdEfGhIjK" << "AbCdEfGhIjK";
        QTest::newRow("https mobile, v= later") << "https://m.example.com/watch?feature=share&v=AbCdEfGhIjK&t=42s" << "AbCdEfGhIjK";
        QTest::newRow("https first v= wins") << "https://x/watch?nv=1&v=AbCdEfGhIjK" << "1&v=AbCdEfG";
        QTest::newRow("https short id in url") << "https://x/watch?v=AbC" << "AbC";
        QTest::newRow("https 11 units is bare") << "https://v=A" << "https://v=A";
        QTest::newRow("https without v= or form") << "https://www.example.com/v/AbCdEfGhIjK" << "";
        QTest::newRow("youtu.be") << "https://youtu.be/AbCdEfGhIjK" << "AbCdEfGhIjK";
        QTest::newRow("youtu.be over http, si=") << "http://youtu.be/AbCdEfGhIjK?si=Zz9_-x" << "AbCdEfGhIjK";
        // An ampersand ends a short form's ID, as ?, / and # do in other rows.
        QTest::newRow("youtu.be, t=") << "see https://youtu.be/AbCdEfGhIjK&t=30 now" << "AbCdEfGhIjK";
        QTest::newRow("shorts") << "https://www.example.com/shorts/AbCdEfGhIjK" << "AbCdEfGhIjK";
        QTest::newRow("live, si=") << "https://www.example.com/live/AbCdEfGhIjK?si=abc&t=1" << "AbCdEfGhIjK";
        QTest::newRow("embed, trailing slash") << "http://127.0.0.1:8080/embed/AbCdEfGhIjK/" << "AbCdEfGhIjK";
        QTest::newRow("embed, fragment") << "https://x/embed/AbCdEfGhIjK#t=5" << "AbCdEfGhIjK";
        QTest::newRow("v= beats short form") << "https://youtu.be/AbCdEfGhIjK?v=ZyXwVuTsRqP" << "ZyXwVuTsRqP";
        // An empty v= result falls through to the short form.
        QTest::newRow("short form when v= ends it") << "http://youtu.be/AbCdEfGhIjK?v=" << "AbCdEfGhIjK";
        // Still refused.
        QTest::newRow("short form, 10 units") << "https://youtu.be/AbCdEfGhIj" << "";
        QTest::newRow("shorts, 10 units then ?") << "https://x/shorts/AbCdEfGhIj?t=1" << "";
        QTest::newRow("shorts, 12 units") << "https://x/shorts/AbCdEfGhIjKL" << "";
        QTest::newRow("shorts not at path start") << "https://x/a/shorts/AbCdEfGhIjK" << "";
        QTest::newRow("ID as the path of another host") << "https://www.example.com/AbCdEfGhIjK" << "";
        QTest::newRow("youtu.be as a path") << "https://x/youtu.be/AbCdEfGhIjK" << "";
        QTest::newRow("short form without scheme") << "youtu.be/AbCdEfGhIjK" << "";
        QTest::newRow("other scheme") << "ftp://youtu.be/AbCdEfGhIjK?v=AbCdEfGhIjK" << "";
        QTest::newRow("scheme in capitals, short") << "HTTPS://youtu.be/AbCdEfGhIjK" << "";
        // This is 11 units long, but a blank is refused in a short form though a bare ID may hold
        // one.
        QTest::newRow("blank inside short id") << "https://youtu.be/AbCdE GhIjK" << "";
        QTest::newRow("marker in capitals") << "HTTP://www.example.com/watch?v=AbCdEfGhIjK" << "";
        QTest::newRow("marker + abcd is 11 units") << "http://abcd" << "";
        // The marker only has to be present; v= is searched from the start of the input.
        QTest::newRow("v= before the marker") << "v=AbCdEfGhIjK http://x" << "AbCdEfGhIjK";
        QTest::newRow("nothing decoded or validated") << "http://x/?v=%41 #/&" << "%41 #/&";
        // Units, not characters: an emoji is two units of the eleven.
        QTest::newRow("surrogate pair counts two") << QString::fromUtf8("😀AbCdEfGhI") << QString::fromUtf8("😀AbCdEfGhI");
        // 11 units but 33 bytes in UTF-8, so counting bytes would refuse it.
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
