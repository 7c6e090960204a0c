/*
 * Checks how the Player's initial property block becomes movie settings, one stage at a time:
 * ParseInitEntries splits the block into entries, DecodeFlashState turns an entry's data into
 * named values, and MovieSettingsFrom maps those to settings. LoadMovieSettings is tested as the
 * whole path, from block and control id to settings. Functions that can fail return an error text,
 * empty on success. The good block comes from a Qt resource, and the damaged ones are copies of it
 * with a few bytes changed, added or cut.
 */
#include <QFile>
#include <QTest>
#include <QtEndian>

#include "player/InitialProperties.h"
#include "res/Resource.h"

namespace {
// An unopened resource gives an empty array, which the size check in blockHoldsOneEntryAndEnds
// reports.
QByteArray resourceBlock() {
    QFile f(QStringLiteral(":/player_init.bin"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// Both helpers overwrite bytes in place and do not grow the array, so the whole value must fit at
// the offset. The non-const data() detaches b, which keeps the block it was copied from unchanged.
void putU16(QByteArray &b, qsizetype at, quint16 v) { qToLittleEndian<quint16>(v, b.data() + at); }
void putU32(QByteArray &b, qsizetype at, quint32 v) { qToLittleEndian<quint32>(v, b.data() + at); }

// Offsets inside the resource block: 8-byte entry header, 4-byte key length, then the stream.
constexpr int kStream = 12;
// The first value, FlashVars, follows 16 bytes of stream header, at 12 + 16 = 28. Its 2-byte tag
// is at 28, its 4-byte byte count at 30 and its text at 34.
constexpr int kFirstValue = kStream + 16;
}  // namespace

class TestInitialProperties : public QObject {
    Q_OBJECT
private slots:
    void blockHoldsOneEntryAndEnds() {
        const QByteArray block = resourceBlock();
        // Control id, message, data length, data, and the 2-byte end of the list: 306 bytes in
        // all.
        QCOMPARE(block.size(), 2 + 2 + 4 + 296 + 2);
        QList<InitEntry> entries;
        QCOMPARE(ParseInitEntries(block, entries), QString());
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].controlId, quint16(IDC_MOVIE));
        QCOMPARE(entries[0].message, quint16(0x0376));
        QCOMPARE(entries[0].data.size(), 296);
        QCOMPARE(qFromLittleEndian<quint32>(entries[0].data.constData()), 0u);  // no licence key
        // The data is a 4-byte key length, here zero, and then the stream: 296 - 4 = 292 bytes.
        QCOMPARE(entries[0].data.mid(4).size(), 292);
    }

    void streamDecodesToTheValues_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("tag");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("text");
        struct Row { const char *name; int tag; bool present; const char *text; };
        const Row rows[] = {
            {"FlashVars", 8, true, ""},        {"Movie", 8, false, ""},
            {"Src", 8, false, ""},             {"WMode", 8, true, "Window"},
            {"Play", 8, true, "-1"},           {"Loop", 8, true, "-1"},
            {"Quality", 8, true, "High"},      {"SAlign", 8, true, ""},
            {"Menu", 8, true, "-1"},           {"Base", 8, false, ""},
            {"AllowScriptAccess", 8, true, ""}, {"Scale", 8, true, "ShowAll"},
            {"DeviceFont", 8, true, "0"},      {"EmbedMovie", 8, true, "0"},
            {"BGColor", 8, true, "FFFFFF"},    {"SWRemote", 8, false, ""},
            {"MovieData", 8, true, ""},        {"InlineData", 13, false, ""},
            {"SeamlessTabbing", 8, true, "1"}, {"Profile", 8, true, "0"},
            {"ProfileAddress", 8, false, ""},  {"ProfilePort", 8, true, "0"},
            {"AllowNetworking", 8, true, "all"}, {"AllowFullScreen", 8, true, "false"},
        };
        // Row names count from 1 while the index fetched by the test counts from 0, so "01
        // FlashVars" checks values[0]. The order of the table is therefore part of what is tested.
        for (int i = 0; i < int(std::size(rows)); ++i) {
            const Row &r = rows[i];
            QTest::addRow("%02d %s", i + 1, r.name)
                << i << QString::fromLatin1(r.name) << r.tag << r.present << QString::fromLatin1(r.text);
        }
    }
    void streamDecodesToTheValues() {
        QFETCH(int, index);
        QFETCH(QString, name);
        QFETCH(int, tag);
        QFETCH(bool, present);
        QFETCH(QString, text);
        QList<InitEntry> entries;
        QVERIFY(ParseInitEntries(resourceBlock(), entries).isEmpty());
        FlashState s;
        // value(0) gives an empty entry if parsing found none, so the test fails on the decode
        // error instead of an index assertion.
        QCOMPARE(DecodeFlashState(entries.value(0).data, s), QString());
        QCOMPARE(s.format, 0x900u);
        QCOMPARE(s.width, 7938);
        QCOMPARE(s.height, 4895);
        QCOMPARE(s.values.size(), 24);
        const FlashValue &v = s.values.value(index);
        QCOMPARE(v.name, name);
        QCOMPARE(int(v.tag), tag);
        QCOMPARE(v.present, present);
        QCOMPARE(v.text, text);
        // Absent and empty both hold no text; only `present` tells them apart.
        if (tag == kTagObject) QCOMPARE(v.clsid, QByteArray(16, '\0'));
    }

    void settingsFollowTheBlock() {
        MovieSettings m;
        // Each flag starts as the opposite of what the block holds, so a setting that the load
        // leaves alone shows up as a failure.
        m.play = m.loop = m.keepAspect = m.contextMenu = m.network = false;
        m.allowFullScreen = true;
        QCOMPARE(LoadMovieSettings(resourceBlock(), IDC_MOVIE, m), QString());
        QVERIFY(m.play);
        QVERIFY(m.loop);
        QVERIFY(m.keepAspect);
        QCOMPARE(m.background, QColor(Qt::white));
        QVERIFY(m.contextMenu);
        QVERIFY(!m.allowFullScreen);
        QVERIFY(m.network);
        // The block has no entry for this control id, and that is an error too, even though the
        // block itself is well formed.
        QVERIFY(!LoadMovieSettings(resourceBlock(), IDC_VERSION, m).isEmpty());
    }

    // Covers spellings the resource block does not use: "0", "false", "true" and "1" for flags
    // beside its "-1", a lower-case scale name, and a colour with a leading "#". The state is
    // built by hand, so no decoding is involved.
    void otherValuesMap() {
        FlashState s;
        auto add = [&s](const char *name, const char *text) {
            s.values.append(FlashValue{QString::fromLatin1(name), kTagString, true, QString::fromLatin1(text), {}});
        };
        add("Play", "0");
        add("Loop", "false");
        add("Menu", "true");
        add("Scale", "exactfit");
        add("BGColor", "#102030");
        add("AllowNetworking", "none");
        add("AllowFullScreen", "1");
        const MovieSettings m = MovieSettingsFrom(s);
        QVERIFY(!m.play);
        QVERIFY(!m.loop);
        QVERIFY(m.contextMenu);
        QVERIFY(!m.keepAspect);
        QCOMPARE(m.background, QColor(0x10, 0x20, 0x30));
        QVERIFY(!m.network);
        QVERIFY(m.allowFullScreen);
    }

    void everyTruncationIsRejected() {
        const QByteArray block = resourceBlock();
        for (qsizetype n = 0; n < block.size(); ++n) {
            MovieSettings m;
            // Play defaults to true. Setting it to false first proves that a failed load puts the
            // defaults back rather than leaving the caller's values.
            m.play = false;
            const QString error = LoadMovieSettings(block.left(n), IDC_MOVIE, m);
            QVERIFY2(!error.isEmpty(), qPrintable(QStringLiteral("prefix of %1 bytes accepted").arg(n)));
            QVERIFY(m.play);  // defaults, untouched by a half-read block
        }
    }

    void badBlocksAreRejected_data() {
        QTest::addColumn<QByteArray>("block");
        const QByteArray good = resourceBlock();
        QByteArray b;

        b = good; b.append('\0');
        QTest::newRow("bytes after the list") << b;
        // Offset 4 is the entry's data length, after the 2-byte control id and the 2-byte message.
        b = good; putU32(b, 4, 0xFFFFFFFFu);
        QTest::newRow("entry length beyond the block") << b;
        b = good; putU32(b, 8, 0x7FFFFFFFu);
        QTest::newRow("licence key beyond the data") << b;
        b = good; b[kStream] = 'x';
        QTest::newRow("bad magic") << b;
        b = good; putU16(b, kFirstValue, 9);
        QTest::newRow("unknown tag") << b;
        // Text is stored in 2-byte units, so a count of 3 cannot be right.
        b = good; putU32(b, kFirstValue + 2, 3);
        QTest::newRow("odd byte count") << b;
        // This count is even, so the odd-count rule does not catch it; it has to fail against the
        // bytes that are left. Read as a signed 32-bit number it would be -2.
        b = good; putU32(b, kFirstValue + 2, 0xFFFFFFFEu);
        QTest::newRow("huge byte count") << b;
        b = good; b[kFirstValue + 6] = 'A';  // FlashVars "" loses its terminator
        QTest::newRow("no terminator") << b;
        // Cuts exactly the 2-byte end mark, leaving the single entry whole.
        b = good; b.chop(2);
        QTest::newRow("list not ended") << b;
    }
    void badBlocksAreRejected() {
        QFETCH(QByteArray, block);
        MovieSettings m;
        // Loop defaults to true, so this shows the reset to defaults in the same way as play does
        // for the truncated blocks.
        m.loop = false;
        QVERIFY(!LoadMovieSettings(block, IDC_MOVIE, m).isEmpty());
        QVERIFY(m.loop);
    }
};

QTEST_GUILESS_MAIN(TestInitialProperties)
#include "test_initialproperties.moc"
