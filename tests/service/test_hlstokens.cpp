// The addresses the bridge hands out for HLS, driven directly: one token per address and
// resolve, the extension the demuxer wants, nothing found for a token not handed out, and the
// bound that keeps the addresses in use.
#include <QTest>

#include "bridge/HlsTokens.h"

namespace {
HlsTokens::Entry entry(const std::string &url, unsigned generation = 1, bool playlist = false) {
    return HlsTokens::Entry{url, {}, generation, {"segment@1"}, playlist};
}
}  // namespace

class TestHlsTokens : public QObject {
    Q_OBJECT

private slots:
    void oneTokenPerAddressAndResolve() {
        HlsTokens t;
        const std::string a = t.Mint("id", entry("http://h/a/seg1.TS?sig=1.2"));
        QCOMPARE(t.Mint("id", entry("http://h/a/seg1.TS?sig=1.2")), a);
        QVERIFY(t.Mint("id", entry("http://h/a/seg1.TS?sig=1.2", 2)) != a);
        QVERIFY(QByteArray::fromStdString(a).endsWith(".ts"));
        // A playlist without an extension still reads as one; a segment without one gets none.
        QVERIFY(QByteArray::fromStdString(t.Mint("id", entry("http://h/live?x=1", 1, true))).endsWith(".m3u8"));
        const std::string bare = t.Mint("id", entry("http://h/videoplayback/sq/5"));
        QVERIFY(bare.find('.') == std::string::npos);

        const auto found = t.Find("id", a);
        QVERIFY(found);
        QCOMPARE(QString::fromStdString(found->url), QStringLiteral("http://h/a/seg1.TS?sig=1.2"));
        QCOMPARE(found->chain.size(), size_t(1));
        QVERIFY(!t.Find("other", a));
        QVERIFY(!t.Find("id", "999999.ts"));
        QVERIFY(!t.Find("id", "http://h/a/seg1.TS"));
    }

    // Past the bound the address used least lately goes; one the player reads again stays.
    void keepsWhatIsInUse() {
        HlsTokens t;
        const std::string first = t.Mint("id", entry("http://h/variant.m3u8", 1, true));
        const std::string second = t.Mint("id", entry("http://h/s0.ts"));
        for (size_t i = 1; i < HlsTokens::kMaxPerId - 1; ++i) t.Mint("id", entry("http://h/s" + std::to_string(i) + ".ts"));
        QVERIFY(t.Find("id", first));
        t.Mint("id", entry("http://h/one-more.ts"));
        QVERIFY(t.Find("id", first));
        QVERIFY(!t.Find("id", second));
    }
};

QTEST_GUILESS_MAIN(TestHlsTokens)
#include "test_hlstokens.moc"
