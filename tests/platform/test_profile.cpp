/*
 * Checks reading and writing of ini files down to their exact bytes: name matching, quoting,
 * limits, number parsing, line ends, encodings and failed saves. Tests put raw bytes in a
 * temporary folder, go through the free functions or a ProfileFile, then compare values and file
 * content. A ProfileFile loads when constructed with a path, SetString changes only the object,
 * and Save writes the whole batch. Where a value must survive on disk, it is read through a second
 * object, since the first would answer from memory.
 */
#include <QDir>
#include <QMap>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

#include <csignal>
#include <climits>

#include "platform/Profile.h"
#include "support/TestFiles.h"

namespace {

// Adds no byte-order mark; the tests that expect one put "\xFF\xFE" in front themselves.
QByteArray utf16le(const QString &s) { return QStringEncoder(QStringConverter::Utf16LE)(s); }

// One write as a test row gives it: "SECTION/KEY=value".
struct Write {
    QString section, key, value;
};
// The equals sign is looked for after the slash, and only the first one splits.
// "SYSTEM/VIDEOID=abc" has its slash at 6 and its equals at 14, so the key is the 7 characters
// from 7 and the value starts at 15. Both signs must be present.
Write parseWrite(const QString &w) {
    const qsizetype slash = w.indexOf(u'/');
    const qsizetype eq = w.indexOf(u'=', slash);
    return {w.left(slash), w.mid(slash + 1, eq - slash - 1), w.mid(eq + 1)};
}
}  // namespace

class TestProfile : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString path(const QString &name = QStringLiteral("t.ini")) const { return m_dir.filePath(name); }

private slots:
    void readString_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<qsizetype>("maxChars");
        QTest::addColumn<QString>("expected");
        const QByteArray s = "[S]\r\n";
        auto row = [](const char *name) -> QTestData & { return QTest::newRow(name); };
        row("exact") << s + "K=v\r\n" << "S" << "K" << qsizetype(-1) << "v";
        row("case of names") << QByteArray("[System]\r\nVideoId=abc\r\n") << "SYSTEM" << "videoid"
                             << qsizetype(-1) << "abc";
        // Blanks around names are dropped on both sides of the comparison, in the file and in the
        // key asked for. Inside the value they stay.
        row("blanks and tabs") << QByteArray("  [ S ] \n\t K \t=  a b \t\n") << "S" << " K " << qsizetype(-1)
                               << "a b";
        row("double quotes") << s + "K= \"  x  \" \r\n" << "S" << "K" << qsizetype(-1) << "  x  ";
        row("single quotes") << s + "K='x'\r\n" << "S" << "K" << qsizetype(-1) << "x";
        // Only the outermost pair is taken off, so the inner quotes are part of the value.
        row("one pair only") << s + "K=\"\"x\"\"\r\n" << "S" << "K" << qsizetype(-1) << "\"x\"";
        row("quotes that differ") << s + "K=\"x'\r\n" << "S" << "K" << qsizetype(-1) << "\"x'";
        row("a lone quote") << s + "K=\"\r\n" << "S" << "K" << qsizetype(-1) << "\"";
        row("equals in the value") << s + "K=a=b\r\n" << "S" << "K" << qsizetype(-1) << "a=b";
        row("first key wins") << s + "K=1\r\nK=2\r\n" << "S" << "K" << qsizetype(-1) << "1";
        row("first section wins") << s + "K=1\r\n[s]\r\nK=2\r\nJ=3\r\n" << "S" << "K" << qsizetype(-1) << "1";
        // The search ends with the first section of that name. J stands in the second one and is
        // therefore not found.
        row("repeated section not merged") << s + "K=1\r\n[s]\r\nJ=3\r\n" << "S" << "J" << qsizetype(-1)
                                           << "<def>";
        row("missing section") << s + "K=1\r\n" << "T" << "K" << qsizetype(-1) << "<def>";
        row("missing key") << s + "K=1\r\n" << "S" << "J" << qsizetype(-1) << "<def>";
        row("key line without equals") << s + "K\r\n" << "S" << "K" << qsizetype(-1) << "<def>";
        row("key of another section") << s + "[T]\r\nK=1\r\n" << "S" << "K" << qsizetype(-1) << "<def>";
        row("key before any section") << QByteArray("K=1\r\n[S]\r\n") << "S" << "K" << qsizetype(-1) << "<def>";
        // A key with nothing after the equals sign is present, so the result is an empty string
        // and not the default.
        row("empty value is empty") << s + "K=\r\n" << "S" << "K" << qsizetype(-1) << "";
        row("empty quoted value") << s + "K=\"\"\r\n" << "S" << "K" << qsizetype(-1) << "";
        row("limit cuts") << s + "K=" + QByteArray(300, 'a') + "\r\n" << "S" << "K" << qsizetype(260)
                          << QString(260, u'a');
        // The limit applies to the default as well: three characters of "<def>" are "<de".
        row("limit cuts the default") << s << "S" << "K" << qsizetype(3) << "<de";
        row("CR only") << QByteArray("[S]\rA=1\rK=2\r") << "S" << "K" << qsizetype(-1) << "2";
        row("LF only") << QByteArray("[S]\nA=1\nK=2\n") << "S" << "K" << qsizetype(-1) << "2";
        row("mixed, no final line end") << QByteArray("[T]\r\nA=1\n[S]\rK=2") << "S" << "K" << qsizetype(-1)
                                        << "2";
        row("no file") << QByteArray("<none>") << "S" << "K" << qsizetype(-1) << "<def>";
        row("control blanks around a value") << s + "k=v\x0B\r\nlast=end\x1A" << "S" << "k" << qsizetype(-1) << "v";
        row("DOS end-of-file mark") << s + "k=v\x0B\r\nlast=end\x1A" << "S" << "last" << qsizetype(-1) << "end";
        row("control blanks around names") << QByteArray("\x0C[\x0BT\x0B]\r\n\x1Ak\x0B=1") << "T" << "k"
                                           << qsizetype(-1) << "1";
        // Without a closing bracket the name runs to the line end, and the line still counts as a
        // header: b belongs to NoClose, and the next row finds it gone from Top.
        row("header without a bracket ends at the line end")
            << QByteArray("[Top]\r\na=1\r\n[NoClose\r\nb=2") << "NoClose" << "b" << qsizetype(-1) << "2";
        row("... and ends the section before it")
            << QByteArray("[Top]\r\na=1\r\n[NoClose\r\nb=2") << "Top" << "b" << qsizetype(-1) << "<def>";
        row("section name ends at the first bracket") << QByteArray("[A]B]\r\nk=1\r\n") << "A" << "k"
                                                      << qsizetype(-1) << "1";
        // The bare line is already the first match for the key, so the search does not go on to
        // the line that has a value.
        row("key line without equals hides a later one")
            << QByteArray("[B]\r\nbare\r\nbare=after bare") << "B" << "bare" << qsizetype(-1) << "<def>";
        // The quotes come off before the limit is counted. Cutting first would leave a quote and
        // two letters.
        row("quoted value cut to the limit") << s + "K=\"abc\"" << "S" << "K" << qsizetype(3) << "abc";
    }

    // The default is cleaned too, but by other rules than a value from the file: only trailing
    // blanks go, tabs stay, and one pair of quotes is removed afterwards.
    void readDefault_data() {
        QTest::addColumn<QString>("def");
        QTest::addColumn<QString>("expected");
        QTest::newRow("as given") << "d" << "d";
        QTest::newRow("trailing blanks off") << "default  " << "default";
        QTest::newRow("leading blanks kept") << "  d" << "  d";
        QTest::newRow("tabs kept") << "\td\t" << "\td\t";
        QTest::newRow("quotes off") << "\"q\"" << "q";
        QTest::newRow("quotes off after the blanks") << "'q'  " << "q";
        QTest::newRow("a lone quote stays") << "\"" << "\"";
        // The trimming of trailing blanks stops before the first character, so three blanks become
        // one rather than an empty string.
        QTest::newRow("blanks only keep the first") << "   " << " ";
        QTest::newRow("empty") << "" << "";
    }
    void readDefault() {
        QFETCH(QString, def);
        QFETCH(QString, expected);
        const QString p = path(QStringLiteral("default.ini"));
        QVERIFY(writeFile(p, "[S]\r\nbare\r\n"));
        QCOMPARE(GetPrivateProfileString(u"S", u"missing", def, -1, p), expected);
        // A key line without equals must give the same cleaned default as a key that is not there.
        QCOMPARE(GetPrivateProfileString(u"S", u"bare", def, -1, p), expected);
        QCOMPARE(GetPrivateProfileString(u"S", u"missing", def, 1, p), expected.left(1));
    }
    void readString() {
        QFETCH(QByteArray, file);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(qsizetype, maxChars);
        QFETCH(QString, expected);
        const QString p = path(QStringLiteral("read.ini"));
        QFile::remove(p);
        if (file != "<none>") QVERIFY(writeFile(p, file));
        QCOMPARE(GetPrivateProfileString(section, key, QStringLiteral("<def>"), maxChars, p), expected);
    }

    void readInt_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("expected");
        QTest::newRow("plain") << QByteArray("N=12") << 12;
        // Number parsing skips leading blanks and stops at the first character that does not fit.
        // Text without any digits gives 0 and not the default.
        QTest::newRow("digits then text") << QByteArray("N=  12abc") << 12;
        QTest::newRow("text") << QByteArray("N=abc") << 0;
        QTest::newRow("negative") << QByteArray("N=-5") << -5;
        QTest::newRow("plus") << QByteArray("N=+3") << 3;
        QTest::newRow("quoted") << QByteArray("N=\" 7\"") << 7;
        QTest::newRow("stops at a blank") << QByteArray("N=1 2") << 1;
        QTest::newRow("hex") << QByteArray("N=0x10") << 16;
        QTest::newRow("octal") << QByteArray("N=0o17") << 15;
        QTest::newRow("binary") << QByteArray("N=-0b101") << -5;
        // Only a lower-case x marks hex. Here the parse reads the 0 and stops at the X.
        QTest::newRow("upper-case prefix is no prefix") << QByteArray("N=0X10") << 0;
        QTest::newRow("too big keeps the low 32 bits") << QByteArray("N=99999999999999999999") << 1661992959;
        QTest::newRow("too small keeps the low 32 bits") << QByteArray("N=-99999999999999999999") << -1661992959;
        // The value is kept modulo 2^32 and read as signed: 4294967295 is 2^32 - 1, which becomes
        // -1.
        QTest::newRow("unsigned range wraps") << QByteArray("N=4294967295") << -1;
        // The text is 28 zeros followed by "12". The 29th character is the 1, and the 2 is cut off
        // before the parse.
        QTest::newRow("only the first 29 characters") << QByteArray("N=" + QByteArray(28, '0') + "12") << 1;
        QTest::newRow("int min") << QByteArray("N=-2147483648") << INT_MIN;
        // Unlike a value of plain text, an empty value falls back to the default of 42.
        QTest::newRow("empty gives default") << QByteArray("N=") << 42;
        QTest::newRow("missing gives default") << QByteArray("M=1") << 42;
    }
    void readInt() {
        QFETCH(QByteArray, line);
        QFETCH(int, expected);
        const QString p = path(QStringLiteral("int.ini"));
        QVERIFY(writeFile(p, "[S]\r\n" + line + "\r\n"));
        // Asks with lower-case names for what the file holds in upper case, so each row also
        // checks that case is ignored.
        QCOMPARE(GetPrivateProfileInt(u"s", u"n", 42, p), expected);
    }

    // Each row gives the file before, a batch of writes applied in order with a single save, and
    // the exact bytes expected after it.
    void write_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QStringList>("writes");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("new file") << QByteArray("<none>") << QStringList{"SYSTEM/VIDEOID=abc"}
                                  << QByteArray("[SYSTEM]\r\nVIDEOID=abc\r\n");
        QTest::newRow("empty value written as the key")
            << QByteArray("<none>") << QStringList{"SYSTEM/VIDEOID="} << QByteArray("[SYSTEM]\r\nVIDEOID=\r\n");
        // The replaced line keeps the key's spelling from the file but loses its indentation and
        // the blanks around the equals sign. Comments, blank lines and the same key in another
        // section stay untouched.
        QTest::newRow("replaced in place, spelling and other lines kept")
            << QByteArray("; note\n[System]\n  VideoId = old \nX=1\n\n[Other]\nVIDEOID=keep\n")
            << QStringList{"SYSTEM/VIDEOID=new"}
            << QByteArray("; note\n[System]\nVideoId=new\nX=1\n\n[Other]\nVIDEOID=keep\n");
        // New keys go after the last line that is not blank, the comment included, so the empty
        // line still separates the sections. The second write lands after the first.
        QTest::newRow("new key after the section's last line")
            << QByteArray("[A]\r\nX=1\r\n; end of A\r\n\r\n[B]\r\nY=2\r\n") << QStringList{"a/Z=3", "A/W=4"}
            << QByteArray("[A]\r\nX=1\r\n; end of A\r\nZ=3\r\nW=4\r\n\r\n[B]\r\nY=2\r\n");
        QTest::newRow("new section at the end, no blank line")
            << QByteArray("[A]\r\nX=1\r\n") << QStringList{"B/Y=2"} << QByteArray("[A]\r\nX=1\r\n[B]\r\nY=2\r\n");
        // The unfinished last line must get a line end first, or the new key would be glued onto
        // X=1.
        QTest::newRow("last line without a line end")
            << QByteArray("[A]\r\nX=1") << QStringList{"A/Y=2", "B/Z=3"}
            << QByteArray("[A]\r\nX=1\r\nY=2\r\n[B]\r\nZ=3\r\n");
        QTest::newRow("CR-only file keeps CR") << QByteArray("[A]\rX=1\r") << QStringList{"A/Y=2", "A/X=0"}
                                               << QByteArray("[A]\rX=0\rY=2\r");
        // The new line Z takes LF, the first line end in the file, although its section uses CR
        // and CRLF. The replaced X keeps the CRLF it had.
        QTest::newRow("mixed ends kept, new lines take the first")
            << QByteArray("[A]\nX=1\r\n[B]\rY=1\r\n") << QStringList{"B/Z=2", "A/X=2"}
            << QByteArray("[A]\nX=2\r\n[B]\rY=1\r\nZ=2\n");
        QTest::newRow("first of repeated sections")
            << QByteArray("[A]\nX=1\n[a]\nX=2\n") << QStringList{"A/X=9", "A/Y=8"}
            << QByteArray("[A]\nX=9\nY=8\n[a]\nX=2\n");
        // The second write to S/K replaces the pending line where it stands, so S stays ahead of T
        // and no duplicate appears.
        QTest::newRow("a key written twice in a batch")
            << QByteArray("<none>") << QStringList{"S/K=1", "T/K=1", "S/K=2"} << QByteArray("[S]\r\nK=2\r\n[T]\r\nK=1\r\n");
        // CR and LF each become one blank, hence two after the "a". Left as they were, "[X]" would
        // start a new section on the next read.
        QTest::newRow("line breaks become blanks")
            << QByteArray("<none>") << QStringList{"S/K=a\r\n[X]\nb"} << QByteArray("[S]\r\nK=a  [X] b\r\n");
        // The new value goes into the bare line, because that is the one the reader finds first.
        QTest::newRow("key line without equals replaced in place")
            << QByteArray("[B]\r\n bare \r\nbare=after bare\r\n") << QStringList{"B/BARE=new"}
            << QByteArray("[B]\r\nbare=new\r\nbare=after bare\r\n");
        QTest::newRow("replaced last line gets its line end")
            << QByteArray("[Sec]\r\nKey=v") << QStringList{"Sec/Key=v2"} << QByteArray("[Sec]\r\nKey=v2\r\n");
        QTest::newRow("control blanks at a value's ends are quoted")
            << QByteArray("<none>") << QStringList{"S/A=\x0Bx", "S/B=x\x1A"}
            << QByteArray("[S]\r\nA=\"\x0Bx\"\r\nB=\"x\x1A\"\r\n");
        // Quotes are added only where reading would strip something: a blank at an end or a
        // matching pair of quotes. A value of two quotes is thus written as four, while "x' and "a
        // b" pass through unquoted.
        QTest::newRow("values the reader would change are quoted")
            << QByteArray("<none>") << QStringList{"S/A= x", "S/B='q'", "S/C=\"\"", "S/D=\"x'", "S/E=a b"}
            << QByteArray("[S]\r\nA=\" x\"\r\nB=\"'q'\"\r\nC=\"\"\"\"\r\nD=\"x'\r\nE=a b\r\n");
    }
    void write() {
        QFETCH(QByteArray, before);
        QFETCH(QStringList, writes);
        QFETCH(QByteArray, after);
        const QString p = path(QStringLiteral("write.ini"));
        QFile::remove(p);
        if (before != "<none>") QVERIFY(writeFile(p, before));
        ProfileFile file(p);
        for (const QString &w : writes) {
            const Write x = parseWrite(w);
            file.SetString(x.section, x.key, x.value);
        }
        QVERIFY2(file.Save(), qPrintable(file.ErrorString()));
        QCOMPARE(readFile(p), after);
        // Every value reads back as last written, line breaks aside.
        QMap<QString, QString> last;
        for (const QString &w : writes) {
            const Write x = parseWrite(w);
            QString v = x.value;
            // Names are lowered so that spellings the file treats as equal share one entry, and a
            // later write overwrites an earlier one. The value gets the same blanks for line
            // breaks that the writer puts in.
            last[x.section.toLower() + u'/' + x.key.toLower()] = v.replace(u'\r', u' ').replace(u'\n', u' ');
        }
        const ProfileFile again(p);
        for (auto it = last.cbegin(); it != last.cend(); ++it) {
            // The map key has the "section/key" form; the added equals sign lets parseWrite split
            // it again.
            const Write x = parseWrite(it.key() + u'=');
            QCOMPARE(again.GetString(x.section, x.key, QStringLiteral("<def>")), it.value());
        }
    }

    void singleWriteHelper() {
        const QString p = path(QStringLiteral("single.ini"));
        QVERIFY(WritePrivateProfileString(u"SYSTEM", u"VIDEOID", QStringLiteral("abc"), p));
        // The second call has to replace the line the first one wrote, not add another.
        QVERIFY(WritePrivateProfileString(u"SYSTEM", u"VIDEOID", QStringLiteral("def"), p));
        QCOMPARE(readFile(p), QByteArray("[SYSTEM]\r\nVIDEOID=def\r\n"));
        QCOMPARE(GetPrivateProfileString(u"SYSTEM", u"VIDEOID", QString(), 260, p), QStringLiteral("def"));
    }

    void utf16leKeptAsUtf16le() {
        const QString p = path(QStringLiteral("utf16.ini"));
        QVERIFY(writeFile(p, "\xFF\xFE" + utf16le(QStringLiteral("[S]\r\nT=テスト\r\n"))));
        ProfileFile file(p);
        QCOMPARE(file.FileEncoding(), ProfileFile::Encoding::Utf16Le);
        QCOMPARE(file.GetString(u"S", u"T"), QStringLiteral("テスト"));
        file.SetString(u"S", u"U", QStringLiteral("日本"));
        QVERIFY(file.Save());
        QCOMPARE(readFile(p), "\xFF\xFE" + utf16le(QStringLiteral("[S]\r\nT=テスト\r\nU=日本\r\n")));
    }

    // Found by fuzzing: half a surrogate pair read from a UTF-16 file and set into a UTF-8
    // file came back as "?". Values are written with U+FFFD in its place; lines left alone
    // keep their code units.
    void loneSurrogates() {
        const QString p16 = path(QStringLiteral("surrogate16.ini"));
        // Big-endian text with its mark: [A], then k= followed by the lone low surrogate DF00 and
        // "v". The length of 18 is given because the zero bytes would end the string early, and
        // the literal is split so that the A is not taken as a hex digit.
        const QByteArray bytes("\xFE\xFF\x00[\x00" "A\x00]\x00\n\x00k\x00=\xDF\x00\x00v", 18);
        QVERIFY(writeFile(p16, bytes));
        ProfileFile file(p16);
        const QString value = file.GetString(u"A", u"k");
        QCOMPARE(value, QString(QChar(0xDF00)) + QLatin1Char('v'));
        file.SetString(u"A", u"other", QStringLiteral("x"));
        QVERIFY(file.Save());
        QCOMPARE(ProfileFile(p16).GetString(u"A", u"k"), value);

        const QString p8 = path(QStringLiteral("surrogate8.ini"));
        ProfileFile copy(p8);
        // Puts a lone half at each end and a complete pair between them: only the two halves may
        // turn into U+FFFD.
        copy.SetString(u"A", u"k", value + QStringLiteral("\U0001F600") + QChar(0xD800));
        QVERIFY(copy.Save());
        QCOMPARE(ProfileFile(p8).GetString(u"A", u"k"),
                 QStringLiteral("\uFFFDv\U0001F600\uFFFD"));
    }

    // Found by fuzzing: a second byte-order mark right after the file's own was dropped by
    // each load, so every save shortened the file.
    void secondByteOrderMarkIsText() {
        const QString p = path(QStringLiteral("bom.ini"));
        // The first mark tells the encoding and is not part of the text; the second is the
        // character U+FEFF and has to be there again after the save.
        const QByteArray bytes("\xFF\xFE\xFF\xFE[\x00S\x00]\x00", 10);
        QVERIFY(writeFile(p, bytes));
        ProfileFile file(p);
        QVERIFY(file.Text().startsWith(QChar(0xFEFF)));
        QVERIFY(file.Save());
        QCOMPARE(readFile(p), bytes);
    }

    void cp932KeptAsCp932_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");  // "<utf16>" when the file must turn UTF-16LE
        const QByteArray before = "[S]\r\nT=\x83\x65\x83\x58\x83\x67\r\n";  // テスト in code page 932
        QTest::newRow("ascii") << QStringLiteral("x") << before + "U=x\r\n";
        QTest::newRow("japanese") << QStringLiteral("日本") << before + "U=\x93\xFA\x96\x7B\r\n";
        QTest::newRow("half-width katakana") << QStringLiteral("ｱ") << before + "U=\xB1\r\n";
        QTest::newRow("hangul") << QStringLiteral("한") << QByteArray("<utf16>");
        // A best-fit conversion would store a lookalike and read back another character, so the
        // whole file changes its encoding instead.
        QTest::newRow("wave dash, best fit only") << QStringLiteral("〜") << QByteArray("<utf16>");
        QTest::newRow("yen sign, best fit only") << QStringLiteral("¥") << QByteArray("<utf16>");
        QTest::newRow("outside the BMP") << QStringLiteral("\U0001F600") << QByteArray("<utf16>");
    }
    void cp932KeptAsCp932() {
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        const QString p = path(QStringLiteral("cp932.ini"));
        QVERIFY(writeFile(p, "[S]\r\nT=\x83\x65\x83\x58\x83\x67\r\n"));
        ProfileFile file(p);
        QCOMPARE(file.FileEncoding(), ProfileFile::Encoding::Cp932);
        QCOMPARE(file.GetString(u"S", u"T"), QStringLiteral("テスト"));
        file.SetString(u"S", u"U", value);
        QVERIFY(file.Save());
        if (after == "<utf16>") {
            QCOMPARE(file.FileEncoding(), ProfileFile::Encoding::Utf16Le);
            QCOMPARE(readFile(p), "\xFF\xFE" + utf16le(QStringLiteral("[S]\r\nT=テスト\r\nU=") + value + "\r\n"));
        } else {
            QCOMPARE(file.FileEncoding(), ProfileFile::Encoding::Cp932);
            QCOMPARE(readFile(p), after);
        }
        const ProfileFile again(p);
        // T was stored before the change and must survive it too, whichever encoding the save
        // chose.
        QCOMPARE(again.GetString(u"S", u"T"), QStringLiteral("テスト"));
        QCOMPARE(again.GetString(u"S", u"U"), value);
    }

    // Mending a damaged line can leave bytes that are valid UTF-8 ("\xE3\x82\x81\x45" would
    // read as "めE"): such a file is saved as UTF-16LE, so it reads back as it was.
    void cp932ThatWouldReadAsUtf8() {
        const QString p = path(QStringLiteral("likeutf8.ini"));
        // The 0xFF makes the bytes invalid as UTF-8, so the file is taken as code page 932: E3 82
        // is one kanji, and 81 FF is no character and reads as U+30FB.
        QVERIFY(writeFile(p, "[S]\r\nT=\xE3\x82\x81\xFF\r\n"));
        ProfileFile file(p);
        QCOMPARE(file.FileEncoding(), ProfileFile::Encoding::Cp932);
        const QString value = file.GetString(u"S", u"T");
        QCOMPARE(value, QStringLiteral("\u7E67\u30FB"));
        file.SetString(u"S", u"U", QStringLiteral("x"));
        QVERIFY(file.Save());
        QCOMPARE(file.FileEncoding(), ProfileFile::Encoding::Utf16Le);
        QCOMPARE(ProfileFile(p).GetString(u"S", u"T"), value);
    }

    // A code page 932 file left in plain ASCII is the same bytes either way.
    void cp932InPlainAscii() {
        const QString p = path(QStringLiteral("ascii932.ini"));
        QVERIFY(writeFile(p, "[S]\r\nT=\x83\x65\r\n"));
        ProfileFile file(p);
        file.SetString(u"S", u"T", QStringLiteral("x"));
        QVERIFY(file.Save());
        QCOMPARE(readFile(p), QByteArray("[S]\r\nT=x\r\n"));
    }

    // A file of plain ASCII may come from the Windows program: Japanese added later is
    // written in its code page, not as UTF-8 it would read as something else.
    void plainAsciiTakesJapaneseInCp932() {
        const QString p = path(QStringLiteral("ascii.ini"));
        QVERIFY(writeFile(p, "[SYSTEM]\r\nCOUNT=0\r\n"));
        ProfileFile file(p);
        file.SetString(u"ITEM0", u"TITLE", QStringLiteral("テスト"));
        QVERIFY(file.Save());
        QCOMPARE(readFile(p), QByteArray("[SYSTEM]\r\nCOUNT=0\r\n[ITEM0]\r\nTITLE=\x83\x65\x83\x58\x83\x67\r\n"));
        QCOMPARE(ProfileFile(p).GetString(u"ITEM0", u"TITLE"), QStringLiteral("テスト"));
    }

    // Bytes that are no character read as Windows reads them, and a save keeps them so.
    void damagedCp932() {
        const QString p = path(QStringLiteral("damaged.ini"));
        // A ends in a lead byte with no trail of its own, right before the line end; B and C must
        // still be found as separate keys after it.
        QVERIFY(writeFile(p, "[S]\r\nA=a\x81\r\nB=\x80\xA0\xFD\xFE\xFF\r\nC=\x82\x20z\r\n"));
        ProfileFile file(p);
        QCOMPARE(file.FileEncoding(), ProfileFile::Encoding::Cp932);
        const QStringList expected{QStringLiteral("a\u30FB"), QStringLiteral("\u0080\uF8F0\uF8F1\uF8F2\uF8F3"),
                                   QStringLiteral("\u30FBz")};
        const QStringList keys{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
        for (int i = 0; i < keys.size(); ++i) QCOMPARE(file.GetString(u"S", keys[i]), expected[i]);
        file.SetString(u"S", u"D", QStringLiteral("d"));
        QVERIFY(file.Save());
        QCOMPARE(file.FileEncoding(), ProfileFile::Encoding::Cp932);
        const ProfileFile again(p);
        for (int i = 0; i < keys.size(); ++i) QCOMPARE(again.GetString(u"S", keys[i]), expected[i]);
        QCOMPARE(again.GetString(u"S", u"D"), QStringLiteral("d"));
    }

    void utf8WithAndWithoutMark() {
        const QString p = path(QStringLiteral("utf8.ini"));
        // The mark is kept if there was one and not added if there was none, and the LF line ends
        // survive the write as well.
        for (const QByteArray &mark : {QByteArray(), QByteArray("\xEF\xBB\xBF")}) {
            QVERIFY(writeFile(p, mark + QStringLiteral("[S]\nT=日本\n").toUtf8()));
            QCOMPARE(GetPrivateProfileString(u"S", u"T", QString(), -1, p), QStringLiteral("日本"));
            QVERIFY(WritePrivateProfileString(u"S", u"T", QStringLiteral("語"), p));
            QCOMPARE(readFile(p), mark + QStringLiteral("[S]\nT=語\n").toUtf8());
        }
    }

    void folderMissingFailsAndCreatesNothing() {
        const QString p = path(QStringLiteral("no/such/folder/x.ini"));
        QString error;
        QVERIFY(!WritePrivateProfileString(u"S", u"K", QStringLiteral("v"), p, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFile::exists(p));
        // Reading a path that cannot exist is no error; it gives the default.
        QCOMPARE(GetPrivateProfileString(u"S", u"K", QStringLiteral("d"), -1, p), QStringLiteral("d"));
    }

    void folderInPlaceOfTheFile() {
        const QString p = path(QStringLiteral("folder.ini"));
        // The subfolder makes the folder non-empty, and its presence is checked at the end to show
        // that a failed save did not clear the path for itself.
        QVERIFY(QDir().mkpath(p + QStringLiteral("/inside")));
        ProfileFile file;
        QVERIFY(!file.Load(p));
        QVERIFY(!file.ErrorString().isEmpty());
        // After a failed load the object stays usable and behaves like an empty file.
        QCOMPARE(file.GetString(u"S", u"K", QStringLiteral("d")), QStringLiteral("d"));
        file.SetString(u"S", u"K", QStringLiteral("v"));
        QVERIFY(!file.Save());
        QVERIFY(!file.ErrorString().isEmpty());
        QVERIFY(QFileInfo(p + QStringLiteral("/inside")).isDir());
    }

    void fullDiskLeavesTheOldFile() {
        // A file-size limit fails the write the way a full disk does, even for root.
        const QString p = path(QStringLiteral("full.ini"));
        QVERIFY(writeFile(p, "[S]\r\nK=old\r\n"));
        ProfileFile file(p);
        file.SetString(u"S", u"K", QString(100000, u'x'));
        // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
        // write fail with an error that Save can report.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit small = old;
        // Only the soft limit is lowered, to far below the 100000 characters to be written. The
        // hard limit stays, so the old value can be set again without special rights.
        small.rlim_cur = 4096;
        setrlimit(RLIMIT_FSIZE, &small);
        const bool saved = file.Save();
        // Limit and handler are restored before the first check, because a failing QVERIFY leaves
        // the function at once and the tests after it would run under the small limit.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        QVERIFY(!saved);
        QVERIFY(!file.ErrorString().isEmpty());
        QCOMPARE(readFile(p), QByteArray("[S]\r\nK=old\r\n"));
        // The pattern also catches names that begin with full.ini, so a leftover temporary file
        // beside it would fail the test.
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("full.ini*")}, QDir::Files),
                 QStringList{QStringLiteral("full.ini")});
    }

    void manyKeysInOneBatch() {
        // 20,000 new keys in one section and their replacement, each read back in place.
        const QString p = path(QStringLiteral("many.ini"));
        QVERIFY(writeFile(p, "[A]\r\nfirst=1\r\n\r\n[B]\r\nlast=1\r\n"));
        ProfileFile file(p);
        for (int i = 0; i < 20000; ++i) file.SetString(u"A", QStringLiteral("K%1").arg(i), QString::number(i));
        // Replaces the even keys under lower-case names, so each must be found among the pending
        // lines without regard to case; otherwise 10,000 duplicates would be added.
        for (int i = 0; i < 20000; i += 2) file.SetString(u"a", QStringLiteral("k%1").arg(i), QStringLiteral("e"));
        QVERIFY(file.Save());
        const ProfileFile again(p);
        for (int i = 0; i < 20000; ++i)
            QCOMPARE(again.GetString(u"A", QStringLiteral("K%1").arg(i)),
                     i % 2 ? QString::number(i) : QStringLiteral("e"));
        const QByteArray bytes = readFile(p);
        // The new keys follow the section's first line in the order written, with K0 replaced in
        // place, and the blank line before [B] stays behind the last of them.
        QVERIFY(bytes.startsWith("[A]\r\nfirst=1\r\nK0=e\r\nK1=1\r\n"));
        QVERIFY(bytes.endsWith("K19999=19999\r\n\r\n[B]\r\nlast=1\r\n"));
    }
};

// No widgets are used, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestProfile)
#include "test_profile.moc"
