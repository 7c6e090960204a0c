// The bridge's reading of HLS playlists, driven directly: which addresses it finds and how it
// makes them absolute, the text it serves in their place, what it refuses, and how it finds the
// same part again in a later copy of a playlist.
#include <QTest>

#include "bridge/HlsPlaylist.h"

namespace {
const std::string kBase = "http://127.0.0.1:9/a/b/live.m3u8?tok=1";

QStringList urlsOf(const HlsPlaylist &p) {
    QStringList out;
    for (const auto &item : p.Items())
        out << QString::fromStdString(item.url) + (item.playlist ? QStringLiteral(" (playlist)") : QString());
    return out;
}
}  // namespace

class TestHlsPlaylist : public QObject {
    Q_OBJECT

private slots:
    // Each address found (absolute, with whether it is a playlist) and the text served: every
    // address replaced by the bridge's own (here <0>, <1>, …), everything else as it was.
    void rewritesEveryAddress_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<QByteArray>("served");
        QTest::newRow("relative, absolute path, other host, scheme-relative, dots, query")
            << QByteArray("#EXTM3U\n#EXT-X-MEDIA-SEQUENCE:7\n#EXTINF:2,\nseg0.ts\n#EXTINF:2,\n/x/seg1.ts\n"
                          "#EXTINF:2,\nhttps://cdn.test/y/seg2.ts?sig=a,b\n#EXTINF:2,\n//cdn.test/seg3.ts\n"
                          "#EXTINF:2,\n../c/./seg4.ts\n#EXTINF:2,\n?part=5\n#EXT-X-ENDLIST\n")
            << QStringList{QStringLiteral("http://127.0.0.1:9/a/b/seg0.ts"), QStringLiteral("http://127.0.0.1:9/x/seg1.ts"),
                           QStringLiteral("https://cdn.test/y/seg2.ts?sig=a,b"), QStringLiteral("http://cdn.test/seg3.ts"),
                           QStringLiteral("http://127.0.0.1:9/a/c/seg4.ts"),
                           QStringLiteral("http://127.0.0.1:9/a/b/live.m3u8?part=5")}
            << QByteArray("#EXTM3U\n#EXT-X-MEDIA-SEQUENCE:7\n#EXTINF:2,\n<0>\n#EXTINF:2,\n<1>\n#EXTINF:2,\n<2>\n"
                          "#EXTINF:2,\n<3>\n#EXTINF:2,\n<4>\n#EXTINF:2,\n<5>\n#EXT-X-ENDLIST\n");
        QTest::newRow("init section and key in attributes; comments and other tags left alone; CRLF")
            << QByteArray("#EXTM3U\r\n# a comment URI=\"not/this.ts\"\r\n#EXT-X-MAP:URI=\"init.mp4\",BYTERANGE=\"9@0\"\r\n"
                          "#EXT-X-KEY:METHOD=AES-128,URI=\"https://keys.test/k?id=1\",IV=0x01\r\n"
                          "#EXT-X-KEY:METHOD=NONE\r\n#EXTINF:2.0,title, with \"quotes\"\r\nseg.m4s\r\n")
            << QStringList{QStringLiteral("http://127.0.0.1:9/a/b/init.mp4"), QStringLiteral("https://keys.test/k?id=1"),
                           QStringLiteral("http://127.0.0.1:9/a/b/seg.m4s")}
            << QByteArray("#EXTM3U\n# a comment URI=\"not/this.ts\"\n#EXT-X-MAP:URI=\"<0>\",BYTERANGE=\"9@0\"\n"
                          "#EXT-X-KEY:METHOD=AES-128,URI=\"<1>\",IV=0x01\n#EXT-X-KEY:METHOD=NONE\n"
                          "#EXTINF:2.0,title, with \"quotes\"\n<2>\n");
        QTest::newRow("master: variants and a rendition (a comma inside a quoted name) are playlists")
            << QByteArray("#EXTM3U\n#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",NAME=\"en, main\",URI=\"audio/en.m3u8\"\n"
                          "#EXT-X-STREAM-INF:BANDWIDTH=800000,CODECS=\"avc1.4d401f,mp4a.40.2\",AUDIO=\"a\"\n"
                          "low/index.m3u8\n#EXT-X-STREAM-INF:BANDWIDTH=2000000\nhttp://127.0.0.1:9/hi.m3u8\n")
            << QStringList{QStringLiteral("http://127.0.0.1:9/a/b/audio/en.m3u8 (playlist)"),
                           QStringLiteral("http://127.0.0.1:9/a/b/low/index.m3u8 (playlist)"),
                           QStringLiteral("http://127.0.0.1:9/hi.m3u8 (playlist)")}
            << QByteArray("#EXTM3U\n#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",NAME=\"en, main\",URI=\"<0>\"\n"
                          "#EXT-X-STREAM-INF:BANDWIDTH=800000,CODECS=\"avc1.4d401f,mp4a.40.2\",AUDIO=\"a\"\n<1>\n"
                          "#EXT-X-STREAM-INF:BANDWIDTH=2000000\n<2>\n");
    }
    void rewritesEveryAddress() {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, urls);
        QFETCH(QByteArray, served);
        HlsPlaylist p;
        std::string why;
        QVERIFY2(p.Parse(text.toStdString(), kBase, why), why.c_str());
        QCOMPARE(urlsOf(p), urls);
        std::vector<std::string> addresses;
        for (size_t i = 0; i < p.Items().size(); ++i) addresses.push_back("<" + std::to_string(i) + ">");
        QCOMPARE(QByteArray::fromStdString(p.Rewrite(addresses)), served);
    }

    // What the bridge will not serve: no playlist at all, or an address it must not fetch for
    // the player (another scheme, in a line or in an attribute).
    void refuses_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("why");
        QTest::newRow("not a playlist") << QByteArray("<html>#EXTM3U</html>\n") << QStringLiteral("no HLS playlist");
        QTest::newRow("empty") << QByteArray() << QStringLiteral("no HLS playlist");
        QTest::newRow("file segment") << QByteArray("#EXTM3U\n#EXTINF:2,\nfile:///etc/passwd\n") << QStringLiteral("file:");
        QTest::newRow("data key") << QByteArray("#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"data:;base64,AAAA\"\nseg.ts\n")
                                  << QStringLiteral("data:");
        QTest::newRow("key scheme") << QByteArray("#EXTM3U\n#EXT-X-KEY:METHOD=SAMPLE-AES,URI=\"skd://k\"\nseg.ts\n")
                                    << QStringLiteral("skd:");
        QTest::newRow("ftp variant") << QByteArray("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nftp://127.0.0.1/v.m3u8\n")
                                     << QStringLiteral("ftp:");
    }
    void refuses() {
        QFETCH(QByteArray, text);
        QFETCH(QString, why);
        HlsPlaylist p;
        std::string reason;
        QVERIFY(!p.Parse(text.toStdString(), kBase, reason));
        QVERIFY2(QString::fromStdString(reason).contains(why), reason.c_str());
    }

    // A later copy of a live playlist has moved on: a segment is found by its media sequence
    // number, a key by the one in force for it, a variant by its place; what is gone is not found.
    void findsTheSamePartInALaterCopy() {
        const std::string older =
            "#EXTM3U\n#EXT-X-MEDIA-SEQUENCE:10\n#EXT-X-KEY:METHOD=AES-128,URI=\"k1\"\n#EXTINF:2,\ns10.ts\n"
            "#EXTINF:2,\ns11.ts\n#EXT-X-KEY:METHOD=AES-128,URI=\"k2\"\n#EXTINF:2,\ns12.ts\n";
        const std::string newer =
            "#EXTM3U\n#EXT-X-MEDIA-SEQUENCE:11\n#EXT-X-KEY:METHOD=AES-128,URI=\"n1\"\n#EXTINF:2,\nn11.ts\n"
            "#EXT-X-KEY:METHOD=AES-128,URI=\"n2\"\n#EXTINF:2,\nn12.ts\n#EXTINF:2,\nn13.ts\n";
        HlsPlaylist a, b;
        std::string why;
        QVERIFY(a.Parse(older, kBase, why) && b.Parse(newer, kBase, why));
        auto urlAt = [&](const std::string &locator) {
            const HlsPlaylist::Item *item = b.Find(locator);
            return item ? QString::fromStdString(item->url) : QString();
        };
        QStringList locators;
        for (const auto &item : a.Items()) locators << QString::fromStdString(item.locator);
        QCOMPARE(locators.size(), 5);
        const QString dir = QStringLiteral("http://127.0.0.1:9/a/b/");
        QCOMPARE(urlAt(a.Items()[0].locator), QString());            // the key of segment 10: gone with it
        QCOMPARE(urlAt(a.Items()[1].locator), QString());            // segment 10
        QCOMPARE(urlAt(a.Items()[2].locator), dir + "n11.ts");      // segment 11
        QCOMPARE(urlAt(a.Items()[3].locator), dir + "n2");          // the key for 12
        QCOMPARE(urlAt(a.Items()[4].locator), dir + "n12.ts");      // segment 12
        QCOMPARE(urlAt("EXT-X-KEY@13"), dir + "n2");                // still in force for 13

        HlsPlaylist m1, m2;
        QVERIFY(m1.Parse("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nv1.m3u8?t=1\n#EXT-X-STREAM-INF:BANDWIDTH=2\nv2.m3u8?t=1\n",
                         kBase, why));
        QVERIFY(m2.Parse("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nv1.m3u8?t=2\n#EXT-X-STREAM-INF:BANDWIDTH=2\nv2.m3u8?t=2\n",
                         kBase, why));
        const HlsPlaylist::Item *second = m2.Find(m1.Items()[1].locator);
        QVERIFY(second);
        QCOMPARE(QString::fromStdString(second->url), dir + "v2.m3u8?t=2");
        QVERIFY(!m2.Find("variant#3"));
    }
};

QTEST_GUILESS_MAIN(TestHlsPlaylist)
#include "test_hlsplaylist.moc"
