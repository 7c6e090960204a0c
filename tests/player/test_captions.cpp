// Captions as plain rules: the tracks the movie's server offers (only on that server), the track
// a choice picks, the key C, the names in the menu and the choice as Zembrin.ini keeps it.
#include <QTest>

#include "player/Captions.h"
#include "player/MovieAnswer.h"

// Lets a CaptionChoice travel inside a QVariant, which addColumn and QFETCH need. It must stand
// outside any namespace and before the first use of the type in a test table.
Q_DECLARE_METATYPE(CaptionChoice)

namespace {
using K = CaptionKind;
// The address stays empty because picking, toggling and naming are checked here by position,
// language and kind.
CaptionTrack track(const char *lang, K kind) { return {QString::fromLatin1(lang), kind, QString()}; }
// The leading true marks a choice as made by the user, which sets it apart from CaptionChoice{},
// the state at first start.
CaptionChoice chosen(bool on, const char *lang, K kind = K::Made) { return {true, on, QString::fromLatin1(lang), kind}; }
// What YouTube offers a Japanese lecture with English captions by people.
const QList<CaptionTrack> kLecture{track("en", K::Made), track("ja", K::Generated), track("ja", K::Translated),
                                   track("fr", K::Translated)};
// The order of both lists matters: picked expects positions in them, so a track inserted before
// others shifts the wanted numbers.
const QList<CaptionTrack> kWithJapanese{track("ja", K::Made), track("en", K::Made), track("en", K::Generated)};
}  // namespace

// QtTest runs each slot as a test and pairs it by name with its _data slot, so both must be
// renamed together.
class TestCaptions : public QObject {
    Q_OBJECT
private slots:
    // The middle number in a wanted line is the kind, 0 made, 1 auto, 2 tran. The number after
    // zembrin-caption= is the entry's position in the report, counted from 0.
    void offered_data() {
        QTest::addColumn<QString>("movie");
        QTest::addColumn<QByteArray>("reported");
        QTest::addColumn<QStringList>("want");  // lang kind url, one a track
        const QString movie = QStringLiteral("http://127.0.0.1:8080/v/abc?version=3&loop=1");
        QTest::newRow("three kinds") << movie << QByteArray("ja:made,en:auto,ja:tran")
                                     << QStringList{"ja 0 http://127.0.0.1:8080/v/abc?version=3&loop=1&zembrin-caption=0",
                                                    "en 1 http://127.0.0.1:8080/v/abc?version=3&loop=1&zembrin-caption=1",
                                                    "ja 2 http://127.0.0.1:8080/v/abc?version=3&loop=1&zembrin-caption=2"};
        // Blanks around an entry are dropped. This movie has no query yet, so the number is joined
        // with '?' rather than '&'.
        QTest::newRow("a region, blanks") << "https://h/v/a" << QByteArray(" zh-Hans:made , en-US:auto")
                                          << QStringList{"zh-Hans 0 https://h/v/a?zembrin-caption=0",
                                                         "en-US 1 https://h/v/a?zembrin-caption=1"};
        QTest::newRow("none") << movie << QByteArray() << QStringList{};
        // A malformed entry is left out; the next keeps its own number.
        QTest::newRow("an unknown kind") << "http://h/v/a" << QByteArray("ja:odd,en:made")
                                         << QStringList{"en 0 http://h/v/a?zembrin-caption=1"};
        // The rejected entry still takes position 0, so ja is asked for as 1.
        QTest::newRow("a path in the language") << "http://h/v/a" << QByteArray("../x:made,ja:made")
                                                << QStringList{"ja 0 http://h/v/a?zembrin-caption=1"};
        QTest::newRow("a query in the language") << "http://h/v/a" << QByteArray("ja&x=1:made")
                                                 << QStringList{};
        QTest::newRow("beyond ASCII") << "http://h/v/a" << QByteArray("\xe6\x97\xa5:made") << QStringList{};
        // The report is well formed here; the file address alone rules the tracks out.
        QTest::newRow("a local movie") << "file:///tmp/m.mp4" << QByteArray("ja:made") << QStringList{};
    }
    void offered() {
        QFETCH(QString, movie);
        QFETCH(QByteArray, reported);
        QFETCH(QStringList, want);
        QStringList got;
        // The address is filled in last, since a later arg() would take a '%' and digit inside it
        // for a place marker.
        for (const CaptionTrack &t : CaptionTracks(movie, reported))
            got << QStringLiteral("%1 %2 %3").arg(t.lang).arg(int(t.kind)).arg(t.url);
        QCOMPARE(got, want);
    }

    // Every entry has its own language, so only the limit can shorten the list.
    void atMostSoMany() {
        QByteArray many;
        for (int i = 0; i < kMaxCaptionTracks + 50; ++i) many += "x" + QByteArray::number(i) + ":auto,";
        QCOMPARE(CaptionTracks(QStringLiteral("http://h/v/a"), many).size(), kMaxCaptionTracks);
    }

    // The wanted value is an index into the tracks, or -1 for no captions.
    void picked_data() {
        QTest::addColumn<QList<CaptionTrack>>("tracks");
        QTest::addColumn<CaptionChoice>("choice");
        QTest::addColumn<int>("want");
        QTest::newRow("first start, Japanese by people") << kWithJapanese << CaptionChoice{} << 0;
        // Without a choice, only Japanese made by people is shown; generated and translated
        // Japanese do not count.
        QTest::newRow("first start, Japanese only generated") << kLecture << CaptionChoice{} << -1;
        QTest::newRow("turned off") << kWithJapanese << chosen(false, "ja") << -1;
        // The exact kind wins: English by people at 1 is passed over for the generated track at 2.
        QTest::newRow("the kind chosen") << kWithJapanese << chosen(true, "en", K::Generated) << 2;
        QTest::newRow("else made by people") << kLecture << chosen(true, "en", K::Generated) << 0;
        // Japanese by people is wanted but missing, so generated at 1 comes before translated at
        // 2.
        QTest::newRow("else generated before translated") << kLecture << chosen(true, "ja") << 1;
        QTest::newRow("translated when nothing else") << kLecture << chosen(true, "fr") << 3;
        // Another language is never put in place of the chosen one.
        QTest::newRow("a language the movie lacks") << kLecture << chosen(true, "de") << -1;
        QTest::newRow("no tracks") << QList<CaptionTrack>{} << CaptionChoice{} << -1;
    }
    void picked() {
        QFETCH(QList<CaptionTrack>, tracks);
        QFETCH(CaptionChoice, choice);
        QFETCH(int, want);
        QCOMPARE(PickCaption(tracks, choice), want);
    }

    // C: off keeps the language; on again takes it; with none yet, the first track.
    void keyC() {
        // The last argument is the index of the track now showing, or -1. Track 0 is showing here,
        // so its language and kind are remembered as off.
        const CaptionChoice off = ToggledCaption(CaptionChoice{}, kWithJapanese, 0);
        QCOMPARE(off, chosen(false, "ja"));
        QCOMPARE(ToggledCaption(off, kWithJapanese, -1), chosen(true, "ja"));
        QCOMPARE(ToggledCaption(CaptionChoice{}, kLecture, -1), chosen(true, "en"));
        QCOMPARE(ToggledCaption(chosen(false, "fr", K::Translated), kLecture, -1), chosen(true, "fr", K::Translated));
        // With no tracks there is nothing to remember, so the choice stays unmade and the
        // first-start rule still holds.
        QCOMPARE(ToggledCaption(CaptionChoice{}, {}, -1), CaptionChoice{});
    }

    // The language is named in its own words, while the note on the kind is always Japanese; a
    // track made by people has no note.
    void named_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("want");
        QTest::newRow("Japanese") << "ja" << int(K::Made) << "日本語";
        QTest::newRow("generated") << "ja" << int(K::Generated) << "日本語（自動生成）";
        QTest::newRow("translated") << "ja" << int(K::Translated) << "日本語（自動翻訳）";
        QTest::newRow("English, no region") << "en" << int(K::Made) << "English";
        QTest::newRow("English of a region") << "en-GB" << int(K::Made) << "British English";
        QTest::newRow("French") << "fr" << int(K::Translated) << "français（自動翻訳）";
        QTest::newRow("a script") << "zh-Hans" << int(K::Made) << "简体中文";
        // A code with no known name is shown as it is, and still gets its note.
        QTest::newRow("unknown") << "x001" << int(K::Generated) << "x001（自動生成）";
    }
    void named() {
        QFETCH(QString, lang);
        QFETCH(int, kind);
        QFETCH(QString, want);
        QCOMPARE(CaptionName({lang, K(kind), QString()}), want);
    }

    void kept_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<CaptionChoice>("want");
        QTest::newRow("on") << "on:ja:made" << chosen(true, "ja");
        QTest::newRow("off, generated") << "off:en-US:auto" << chosen(false, "en-US", K::Generated);
        QTest::newRow("on, translated") << "on:fr:tran" << chosen(true, "fr", K::Translated);
        // A bare "off" counts as a choice, unlike a missing value, so Japanese captions stay off
        // too.
        QTest::newRow("off, never a language") << "off" << CaptionChoice{true, false, {}, K::Made};
        QTest::newRow("missing") << "" << CaptionChoice{};
        // "on" needs a language and a kind; text that cannot be read whole falls back to the
        // first-start state.
        QTest::newRow("on with nothing") << "on" << CaptionChoice{};
        QTest::newRow("an unknown kind") << "on:ja:odd" << CaptionChoice{};
        QTest::newRow("an odd language") << "on:j/a:made" << CaptionChoice{};
        QTest::newRow("another word") << "yes" << CaptionChoice{};
    }
    // Only made choices are written back and compared, since several different texts all parse to
    // CaptionChoice{}.
    void kept() {
        QFETCH(QString, text);
        QFETCH(CaptionChoice, want);
        QCOMPARE(ParseCaptionChoice(text), want);
        if (want.chosen) QCOMPARE(CaptionChoiceText(want), text);
    }
};

QTEST_GUILESS_MAIN(TestCaptions)
#include "test_captions.moc"
