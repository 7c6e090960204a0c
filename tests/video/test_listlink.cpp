/*
 * Checks how the text of the video box is read, one call of ReadBox per table row, with no network
 * or window. Each row pairs a typed text with the action expected and the video and list IDs that
 * come with it. The rows meet at the borders between the actions: a list ID wins over a video, a
 * bad list ID falls back to the video, a link with neither is refused, and text that is no link is
 * searched for.
 */
#include <QTest>

#include "video/ListLink.h"

// QTest keeps the table's cells by meta-type, so the enum needs one to be a column.
Q_DECLARE_METATYPE(BoxAction)

class TestListLink : public QObject {
    Q_OBJECT
private slots:
    void readBox_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<BoxAction>("action");
        QTest::addColumn<QString>("video");
        QTest::addColumn<QString>("list");
        const QString w = QStringLiteral("https://www.example.com/watch?v=AbCdEfGhIjK");
        const auto L = BoxAction::Load, Q = BoxAction::Queue, S = BoxAction::Search, R = BoxAction::Refused;
        QTest::newRow("video with list and index") << w + "&list=PLx_9-y&index=3" << Q << "AbCdEfGhIjK" << "PLx_9-y";
        QTest::newRow("list before v=") << "https://x/watch?list=PLab&v=AbCdEfGhIjK" << Q << "AbCdEfGhIjK" << "PLab";
        QTest::newRow("playlist page") << "https://www.example.com/playlist?list=PLabcdef" << Q << "" << "PLabcdef";
        QTest::newRow("playlist page over http, fragment") << "http://x/playlist?list=PLab#top" << Q << "" << "PLab";
        QTest::newRow("mix") << w + "&list=RDAbCdEfGhIjK&start_radio=1" << Q << "AbCdEfGhIjK" << "RDAbCdEfGhIjK";
        QTest::newRow("short link with list") << "https://youtu.be/AbCdEfGhIjK?list=PLab" << Q << "AbCdEfGhIjK" << "PLab";
        // The name nav ends in "v=1" too, but one character is no video ID, so only the list is
        // read.
        QTest::newRow("list, v= not a whole ID") << "https://x/playlist?list=PLab&nav=1" << Q << "" << "PLab";
        // Two characters is the shortest list ID taken and 64 the longest; the rows with 1 and 65
        // stand just outside.
        QTest::newRow("list ID of 2") << "https://x/playlist?list=AB" << Q << "" << "AB";
        QTest::newRow("list ID of 64") << "https://x/playlist?list=" + QString(64, u'a') << Q << "" << QString(64, u'a');
        // A list ID that is not one: the link is what it was before lists.
        QTest::newRow("list ID of 1, video loads") << w + "&list=A" << L << "AbCdEfGhIjK" << "";
        QTest::newRow("list ID of 65, video loads") << w + "&list=" + QString(65, u'a') << L << "AbCdEfGhIjK" << "";
        QTest::newRow("list ID with a dot") << w + "&list=PL.ab" << L << "AbCdEfGhIjK" << "";
        QTest::newRow("list ID with an option") << "https://x/playlist?list=--exec" << Q << "" << "--exec";
        // The % is not decoded to a slash. With no video in the link to fall back on, it is
        // refused, unlike the dotted ID above.
        QTest::newRow("list ID percent-encoded") << "https://x/playlist?list=PL%2Fab" << R << "" << "";
        QTest::newRow("empty list") << "https://x/playlist?list=" << R << "" << "";
        QTest::newRow("playlist= is not list=") << "https://x/watch?playlist=PLab" << R << "" << "";
        QTest::newRow("list= without a link is words") << "list=PLab" << S << "" << "";
        QTest::newRow("?list= without a link is words") << "see ?list=PLab" << S << "" << "";
        QTest::newRow("bare ID") << "AbCdEfGhIjK" << L << "AbCdEfGhIjK" << "";
        QTest::newRow("watch link") << w << L << "AbCdEfGhIjK" << "";
        QTest::newRow("words") << QStringLiteral("猫 動画") << S << "" << "";
        QTest::newRow("other link") << "https://x/about" << R << "" << "";
        QTest::newRow("empty") << "" << R << "" << "";
    }
    // All three fields are compared, so a row with empty IDs also proves that none is left over
    // from a link that was turned down.
    void readBox() {
        QFETCH(QString, typed);
        QFETCH(BoxAction, action);
        QFETCH(QString, video);
        QFETCH(QString, list);
        const BoxReading r = ReadBox(typed);
        QCOMPARE(int(r.action), int(action));
        QCOMPARE(r.videoId, video);
        QCOMPARE(r.listId, list);
    }
};

QTEST_GUILESS_MAIN(TestListLink)
#include "test_listlink.moc"
