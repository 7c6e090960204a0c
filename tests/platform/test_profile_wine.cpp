// The profile module side by side with the Windows profile functions, as Wine runs them under
// code page 932. profcall.exe (built with mingw-w64, run by Wine) and profcall-native (our
// module) run the same script of calls on their own copies of the same files:
//
//  1. every call must give the same result, on a table of small files and on files made
//     from a fixed seed;
//  2. every file our module wrote must read the same to Wine as to us, and every file Wine
//     wrote must read the same to us as to Wine, so a file can go back and forth;
//  3. where the table says so, the two programs leave the same bytes behind.
//
// Marked, and checked in their own way instead:
//  - Wine departs from Windows: a section name ends at the first "]" on Windows (the last in
//    Wine); a header without "]" ends its name at the line end on Windows (Wine takes the line
//    for a key); a quoted value that exactly fills the buffer loses one more character in
//    Wine. Our module keeps Windows' rule: the call must give what Windows gives.
//  - Our own mends: a value with line breaks or with blanks or quotes the reader would drop
//    is written so it reads back exactly (Wine's cache gives it back raw). A read of such a
//    value must give what was written, line breaks as blanks; the files are then compared
//    by reading them back (2), not by their text.
//  - Our choice: a new file is UTF-8, which Windows reads as code page 932: a new file
//    holding more than ASCII is not given to Wine to read. A file of plain ASCII is the
//    Windows program's code page: Japanese written into it must read the same there.
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include "ProfileScript.h"
#include "platform/CodePage.h"
#include "platform/Profile.h"
#include "support/TestFiles.h"

namespace {

struct Op {
    char kind = 'G';  // G: read a string, I: read a number, W: write
    QString section, key, text;  // text: the default (G) or the value (W)
    int size = 261;   // G: the buffer in characters; I: the default
    // Where Wine departs from Windows: what Windows gives, which our module must give.
    bool wineDeparts = false;
    QString windows;
};

struct Case {
    QString id;    // file name, without ".ini"
    QString name;  // what the case shows
    bool hasFile = true;
    QByteArray file;
    QList<Op> ops;
    QString wineDeparts;  // why the files of this case are not read across
    bool utf8 = false;    // our file is UTF-8 where Windows writes code page 932
    bool sameBytes = false;
    QList<QPair<QString, QString>> names;  // read across after the writes
};

Op op(char kind, const QString &section, const QString &key, const QString &text, int size) {
    Op o;
    o.kind = kind;
    o.section = section;
    o.key = key;
    o.text = text;
    o.size = size;
    return o;
}
Op get(const QString &section, const QString &key, const QString &def = QStringLiteral("<def>"), int size = 261) {
    return op('G', section, key, def, size);
}
Op getInt(const QString &section, const QString &key, int def) { return op('I', section, key, QString(), def); }
Op put(const QString &section, const QString &key, const QString &value) { return op('W', section, key, value, 0); }
Op departs(Op op, const QString &windows) {
    op.wineDeparts = true;
    op.windows = windows;
    return op;
}

QByteArray cp932(const QString &text) {
    QByteArray out;
    if (!Utf16ToCp932Exact(text, &out)) qFatal("fixture text has no exact code page 932 form");
    return out;
}
QByteArray utf16(const QString &text) {
    return "\xFF\xFE" + QByteArray(QStringEncoder(QStringConverter::Utf16LE)(text));
}

bool exactInCp932(const QString &text) {
    QByteArray ignored;
    return Utf16ToCp932Exact(text, &ignored);
}

QByteArray scriptLine(const QString &file, const Op &op) {
    using ProfileScript::hex;
    const QByteArray head = QByteArray(1, op.kind) + ' ' + file.toLatin1() + ' ' + hex(op.section) + ' ' + hex(op.key);
    switch (op.kind) {
    case 'G': return head + ' ' + hex(op.text) + ' ' + QByteArray::number(op.size);
    case 'I': return head + ' ' + QByteArray::number(op.size);
    default: return head + ' ' + hex(op.text);
    }
}

// What a G line says a read gave, for a reader.
QString shown(const QByteArray &line) {
    const QList<QByteArray> f = line.split(' ');
    QString text;
    if (f.size() != 3 || f[0] != "G" || !ProfileScript::unhex(f[2], &text)) return QString::fromLatin1(line);
    QString out = QStringLiteral("\"");
    for (QChar c : text)
        out += c.unicode() < 0x20 || c.unicode() == 0x7F ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QChar(u'0'))
                                                         : QString(c);
    return out + u'"';
}

QByteArray expectedRead(const QString &value, int size) {
    const QString got = size > 0 ? value.left(size - 1) : QString();
    return "G " + QByteArray::number(got.size()) + ' ' + ProfileScript::hex(got);
}

// Names as the functions match them: blanks off, ASCII case folded (test names have no
// control characters around them).
QString folded(const QString &section, const QString &key) {
    QString out = section.trimmed() + u'\x01' + key.trimmed();
    for (QChar &c : out)
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + 32);
    return out;
}

// ---- The table ------------------------------------------------------------------------------

QList<Case> tableCases() {
    QList<Case> cases;
    auto add = [&](const QString &name, const QByteArray &file, const QList<Op> &ops) -> Case & {
        Case c;
        c.id = QStringLiteral("t%1").arg(cases.size(), 2, 10, QChar(u'0'));
        c.name = name;
        c.file = file;
        c.ops = ops;
        for (const Op &op : ops) c.names.append({op.section, op.key});
        cases.append(c);
        return cases.last();
    };
    const QString S = QStringLiteral("S");
    add(QStringLiteral("code page 932 file stays code page 932"),
        cp932(QStringLiteral("[設定]\r\n名前=太郎\r\n")),
        {get(u"設定"_qs, u"名前"_qs), put(u"設定"_qs, u"名前"_qs, u"花子"_qs), put(u"設定"_qs, u"年"_qs, u"二十"_qs),
         get(u"設定"_qs, u"名前"_qs)})
        .sameBytes = true;
    add(QStringLiteral("code page 932 file given a value it cannot hold"),
        cp932(QStringLiteral("[設定]\r\n名前=太郎\r\n")),
        {put(u"設定"_qs, u"名前"_qs, u"한국어"_qs), put(u"設定"_qs, u"波"_qs, u"〜"_qs), get(u"設定"_qs, u"名前"_qs),
         get(u"設定"_qs, u"波"_qs)});
    add(QStringLiteral("UTF-16LE file stays UTF-16LE"), utf16(QStringLiteral("[履歴]\r\nTITLE=テスト\r\n")),
        {put(u"履歴"_qs, u"title"_qs, u"한국어 〜 ¥"_qs), put(u"ITEM0"_qs, u"VIDEOID"_qs, u"abc"_qs),
         get(u"履歴"_qs, u"TITLE"_qs)})
        .sameBytes = true;
    add(QStringLiteral("UTF-8 file with its mark stays so"), "\xEF\xBB\xBF" + QStringLiteral("[S]\r\nK=日本\r\n").toUtf8(),
        {get(S, u"K"_qs), put(S, u"K"_qs, u"語"_qs), get(S, u"K"_qs)})
        .sameBytes = true;
    add(QStringLiteral("the default trimmed"), "[S]\r\nK=v\r\n",
        {get(S, u"missing"_qs, u"default  "_qs), get(S, u"missing"_qs, u"\"q\""_qs), get(S, u"missing"_qs, u"'q'  "_qs),
         get(S, u"missing"_qs, u"\tq\t"_qs), get(S, u"missing"_qs, u"  d"_qs), get(S, u"missing"_qs, u"   "_qs),
         get(S, u"missing"_qs, u"\""_qs), get(u"T"_qs, u"K"_qs, u"x  "_qs, 2), get(S, u"missing"_qs, QString(), 1)});
    add(QStringLiteral("control characters are blanks"), "[S]\r\nk=v\x0B\r\nlast=end\x1A",
        {get(S, u"k"_qs), get(S, u"last"_qs), put(S, u"last"_qs, u"x"_qs), get(S, u"k"_qs)});
    add(QStringLiteral("control characters around a header"), "\x0C[\x0BT\x0B]\x1A\r\n\tk\x0B=\x0C" "1\r\n",
        {get(u"T"_qs, u"k"_qs), get(u"\x0BT"_qs, u"k"_qs)});
    Case &noClose = add(QStringLiteral("header without a closing bracket"), "[Top]\r\na=1\r\n[NoClose\r\nb=2",
                        {departs(get(u"Top"_qs, u"b"_qs), QStringLiteral("<def>")),
                         departs(get(u"NoClose"_qs, u"b"_qs), QStringLiteral("2")), get(u"Top"_qs, u"a"_qs)});
    noClose.wineDeparts = QStringLiteral("Wine takes a header without \"]\" for a key line");
    add(QStringLiteral("key line without equals"), "[B]\r\nbare\r\nbare=after bare\r\nother=1\r\n",
        {get(u"B"_qs, u"bare"_qs, u"dflt"_qs), getInt(u"B"_qs, u"bare"_qs, 7), put(u"b"_qs, u"BARE"_qs, u"new"_qs),
         get(u"B"_qs, u"bare"_qs)})
        .sameBytes = true;
    add(QStringLiteral("replaced last line gets its line end"), "[Sec]\r\nKey=v",
        {put(u"Sec"_qs, u"Key"_qs, u"v2"_qs), get(u"Sec"_qs, u"Key"_qs)})
        .sameBytes = true;
    add(QStringLiteral("code page 932 bytes that are no character"),
        "[S]\r\nk=a\x81\r\nj=b\x81\nm=c\x80\xA0\xFD\xFE\xFF\r\nn=\x85\x40\x81\x20z\x82\r\no=\xF0\x40\r\np=\x81",
        {get(S, u"k"_qs), get(S, u"j"_qs), get(S, u"m"_qs), get(S, u"n"_qs), get(S, u"o"_qs), get(S, u"p"_qs),
         put(S, u"q"_qs, u"x"_qs), get(S, u"m"_qs)});
    Case &bracket = add(QStringLiteral("section name ends at the first bracket"), "[A]B]\r\nk=1\r\n",
                        {departs(get(u"A"_qs, u"k"_qs), QStringLiteral("1")),
                         departs(get(u"A]B"_qs, u"k"_qs), QStringLiteral("<def>"))});
    bracket.wineDeparts = QStringLiteral("Wine ends a section name at the last \"]\"");
    Case &quoted = add(QStringLiteral("quoted value that fills the buffer"), "[S]\r\nK=\"abc\"\r\nL='abc'\r\n",
                       {departs(get(S, u"K"_qs, u"<def>"_qs, 4), QStringLiteral("abc")), get(S, u"K"_qs, u"<def>"_qs, 5),
                        get(S, u"K"_qs, u"<def>"_qs, 3), departs(get(S, u"L"_qs, u"<def>"_qs, 4), QStringLiteral("abc"))});
    quoted.wineDeparts = QStringLiteral("Wine cuts a quoted value of the buffer's length one short");
    add(QStringLiteral("names in any ASCII case, first section and key win"),
        cp932(u"; note\r\n[System]\r\nVideoId=abc\r\nVIDEOID=second\r\n\r\n[SYSTEM]\r\nCount=9\r\n[Ｗｉｄｅ]\r\nＫ=1\r\n"_qs),
        {get(u"SYSTEM"_qs, u"videoid"_qs), get(u"system"_qs, u"count"_qs), get(u"ｗｉｄｅ"_qs, u"Ｋ"_qs),
         get(u"Ｗｉｄｅ"_qs, u"ｋ"_qs), get(u"Ｗｉｄｅ"_qs, u"Ｋ"_qs), put(u"SYSTEM"_qs, u"VIDEOID"_qs, u"xyz"_qs),
         put(u"system"_qs, u"Count"_qs, u"3"_qs), get(u"System"_qs, u"count"_qs), get(u"SYSTEM"_qs, u"videoid"_qs)});
    add(QStringLiteral("buffer sizes"), cp932(u"[S]\r\nK=0123456789\r\nJ=日本語\r\n"_qs),
        {get(S, u"K"_qs, u"d"_qs, 0), get(S, u"K"_qs, u"d"_qs, 1), get(S, u"K"_qs, u"d"_qs, 2),
         get(S, u"K"_qs, u"d"_qs, 10), get(S, u"K"_qs, u"d"_qs, 11), get(S, u"K"_qs, u"d"_qs, 12),
         get(S, u"J"_qs, u"d"_qs, 3), get(S, u"missing"_qs, u"default"_qs, 4)});
    add(QStringLiteral("numbers"), "[S]\r\na=12\r\nb=  12abc\r\nc=-5\r\nd=+3\r\ne=\" 7\"\r\nf=abc\r\ng=\r\nh=1 2\r\n"
                                   "i=0x10\r\nj=99999999999\r\nk=-2147483648\r\nl=4294967295\r\nm=-99999999999\r\n",
        {getInt(S, u"a"_qs, 42), getInt(S, u"b"_qs, 42), getInt(S, u"c"_qs, 42), getInt(S, u"d"_qs, 42),
         getInt(S, u"e"_qs, 42), getInt(S, u"f"_qs, 42), getInt(S, u"g"_qs, 42), getInt(S, u"h"_qs, 42),
         getInt(S, u"missing"_qs, 42), getInt(S, u"i"_qs, 42), getInt(S, u"j"_qs, 42), getInt(S, u"k"_qs, 42),
         getInt(S, u"l"_qs, 42), getInt(S, u"m"_qs, 42)});
    add(QStringLiteral("values our writer quotes or mends"), "[S]\r\nK=1\r\n",
        {put(S, u"A"_qs, u" padded "_qs), put(S, u"B"_qs, u"\"quoted\""_qs), put(S, u"C"_qs, u"'x'"_qs),
         put(S, u"D"_qs, u"line\r\nbreak"_qs), put(S, u"E"_qs, u"\tx\x0B"_qs), put(S, u"F"_qs, u"\"x'"_qs),
         get(S, u"A"_qs), get(S, u"B"_qs), get(S, u"C"_qs), get(S, u"D"_qs), get(S, u"E"_qs), get(S, u"F"_qs),
         get(S, u"K"_qs)});
    add(QStringLiteral("line ends LF and CR, comments, blank lines"), "[A]\nx=1\n\n; c\r[B]\ry=2\r\n\r\n",
        {get(u"A"_qs, u"x"_qs), get(u"B"_qs, u"y"_qs), get(u"A"_qs, u"; c"_qs), put(u"A"_qs, u"z"_qs, u"3"_qs),
         put(u"C"_qs, u"w"_qs, u"4"_qs), get(u"A"_qs, u"z"_qs)});
    Case &fresh = add(QStringLiteral("new file, ASCII"), QByteArray(),
                      {put(u"SYSTEM"_qs, u"VIDEOID"_qs, u"abc"_qs), put(u"SYSTEM"_qs, u"COUNT"_qs, u"0"_qs),
                       get(u"SYSTEM"_qs, u"VIDEOID"_qs)});
    fresh.hasFile = false;
    fresh.sameBytes = true;
    Case &freshJa = add(QStringLiteral("new file, Japanese"), QByteArray(),
                        {put(u"ITEM0"_qs, u"TITLE"_qs, u"テスト"_qs), get(u"ITEM0"_qs, u"TITLE"_qs)});
    freshJa.hasFile = false;
    freshJa.utf8 = true;
    add(QStringLiteral("ASCII file given Japanese"), "[SYSTEM]\r\nCOUNT=0\r\n",
        {put(u"ITEM0"_qs, u"TITLE"_qs, u"テスト"_qs), get(u"ITEM0"_qs, u"TITLE"_qs)});
    return cases;
}

// ---- Files from a fixed seed ----------------------------------------------------------------

class Generator {
public:
    explicit Generator(quint32 seed) : m_rng(seed) {
        // Wine cuts a quoted value one short when its inside fills the buffer: no size here
        // may be one more than the inside of a quoted value, as the file or our writer has it.
        for (const QString &v : m_writeValues + m_defaults)
            for (const QString &form : {v, ProfileFile::EncodeValue(v)})
                if (form.size() >= 2 && (form.front() == u'"' || form.front() == u'\'') && form.back() == form.front() &&
                    m_sizes.contains(form.size() - 1))
                    qFatal("a buffer size meets a quoted value's length");
    }

    Case make(int n) {
        Case c;
        c.id = QStringLiteral("g%1").arg(n, 3, 10, QChar(u'0'));
        const int kind = pick(100);
        const bool ascii = kind < 10;
        const bool utf8Bom = kind >= 10 && kind < 20;
        const bool utf16le = kind >= 20 && kind < 55;
        c.name = QStringLiteral("generated %1 (%2)").arg(n).arg(ascii ? u"ASCII"_qs : utf8Bom ? u"UTF-8 with mark"_qs
                                                             : utf16le ? u"UTF-16LE"_qs : u"code page 932"_qs);
        const QStringList sections = ascii ? m_asciiSections : m_sections;
        const QStringList keys = ascii ? m_asciiKeys : m_keys;
        const QStringList values = ascii ? m_asciiValues : m_fileValues;

        const QString eols[] = {u"\r\n"_qs, u"\r\n"_qs, u"\r\n"_qs, u"\n"_qs, u"\r"_qs};
        const QString fileEol = eols[pick(5)];
        const bool mixed = pick(6) == 0;
        QString text;
        auto line = [&](const QString &l) { text += l + (mixed ? eols[pick(5)] : fileEol); };
        if (!ascii && pick(2)) line(u"; 設定ファイル"_qs);
        const int sectionCount = 1 + pick(4);
        for (int s = 0; s < sectionCount; ++s) {
            line(blanks() + u'[' + blanks(true) + cased(oneOf(sections)) + blanks(true) + u']' + blanks());
            const int lines = pick(7);
            for (int l = 0; l < lines; ++l) {
                const int what = pick(12);
                if (what == 0) line(QString());
                else if (what == 1) line(u";"_qs + oneOf(values));
                else if (what == 2) line(blanks() + cased(oneOf(keys)) + blanks());  // no "="
                else line(blanks() + cased(oneOf(keys)) + blanks() + u'=' + blanks() + oneOf(values) + blanks());
            }
        }
        if (!text.isEmpty() && pick(5) == 0) text.chop(text.endsWith(u"\r\n") ? 2 : 1);  // no final line end

        if (ascii) c.file = text.toLatin1();
        else if (utf8Bom) c.file = "\xEF\xBB\xBF" + text.toUtf8();
        else if (utf16le) c.file = utf16(text);
        else {
            c.file = cp932(text);
            // A file that happens to be UTF-8 is ours to read as UTF-8; take it as UTF-16LE.
            QStringDecoder utf8(QStringConverter::Utf8);
            const QString decoded = utf8(c.file);
            if (!utf8.hasError()) c.file = utf16(text);
        }

        const int ops = 6 + pick(8);
        const QStringList writeValues = ascii ? m_asciiValues : m_writeValues;
        for (int i = 0; i < ops; ++i) {
            const QString section = cased(pick(8) ? oneOf(sections) : u"Missing"_qs);
            const QString key = cased(pick(8) ? oneOf(keys) : u"missing"_qs);
            const int what = pick(10);
            if (what < 6) c.ops.append(get(section, key, oneOf(m_defaults), m_sizes[pick(m_sizes.size())]));
            else if (what < 7) c.ops.append(getInt(section, key, 42));
            else c.ops.append(put(section, key, oneOf(writeValues)));
        }
        for (const QString &s : sections)
            for (const QString &k : keys) c.names.append({s, k});
        return c;
    }

private:
    int pick(int n) { return static_cast<int>(m_rng.bounded(n)); }
    QString oneOf(const QStringList &list) { return list[pick(list.size())]; }
    // Blanks of every kind the reader drops, now and then.
    QString blanks(bool inHeader = false) {
        static const QString kinds[] = {u" "_qs, u"\t"_qs, u"  "_qs, u"\x0B"_qs, u"\x1A"_qs};
        return pick(inHeader ? 6 : 4) ? QString() : kinds[pick(5)];
    }
    // ASCII letters in a random case.
    QString cased(QString s) {
        for (QChar &c : s)
            if (c.unicode() < 0x80 && c.isLetter() && pick(3) == 0) c = c.isUpper() ? c.toLower() : c.toUpper();
        return s;
    }

    QRandomGenerator m_rng;
    const QStringList m_asciiSections{u"SYSTEM"_qs, u"Item0"_qs, u"ITEM1"_qs, u"Mixed Case"_qs, u"a.b"_qs};
    const QStringList m_sections{u"SYSTEM"_qs, u"Item0"_qs, u"設定"_qs, u"履歴"_qs, u"ｾｸｼｮﾝ"_qs, u"Ｗｉｄｅ"_qs,
                                 u"Mixed Case"_qs};
    const QStringList m_asciiKeys{u"VIDEOID"_qs, u"Title"_qs, u"count"_qs, u"k"_qs, u"long_key_name_123"_qs};
    const QStringList m_keys{u"VIDEOID"_qs, u"Title"_qs, u"count"_qs, u"名前"_qs, u"キー"_qs, u"ｷｰ"_qs, u"k"_qs};
    const QStringList m_asciiValues{u"abc"_qs, u"  padded  "_qs, u"\"quoted\""_qs, u"'single'"_qs, u"\"mismatch'"_qs,
                                    u"a=b"_qs, QString(), u"x;y"_qs, u"12"_qs, u"-7"_qs, u" 42abc"_qs, u"0x1F"_qs,
                                    u"99999999999"_qs,
                                    QString(300, u'x')};
    const QStringList m_fileValues = m_asciiValues + QStringList{
        u"テスト"_qs, u"日本語の値"_qs, u"ｱｲｳ"_qs, u"\"引用文\""_qs, u"ソ十表"_qs, u"～"_qs,
        QString(120, QChar(0x3042))};
    const QStringList m_writeValues = m_fileValues + QStringList{u"한국어"_qs, u"〜"_qs, u"¥100"_qs,
                                                                 u"line\r\nbreak"_qs, u"\tx\x0B"_qs};
    const QStringList m_defaults{QString(), u"def"_qs, u"d  "_qs, u"'q'"_qs};
    // No size one more than a quoted value's inside (see the header comment).
    const QList<int> m_sizes{1, 3, 5, 8, 32, 261, 1000};
};

}  // namespace

class TestProfileWine : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_wine;
    QString m_stateDir = QStringLiteral(PROFCALL_STATE_DIR);
    QList<Case> m_cases;

    QProcessEnvironment wineEnvironment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));  // a console program: no window system
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("WINEPREFIX"), m_stateDir + QStringLiteral("/prefix"));
        env.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
        env.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("mscoree,mshtml="));
        // Wine takes its ANSI code page from the locale: Japanese gives 932.
        env.insert(QStringLiteral("LOCPATH"), m_stateDir + QStringLiteral("/locale"));
        env.insert(QStringLiteral("LANG"), QStringLiteral("ja_JP.UTF-8"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("ja_JP.UTF-8"));
        return env;
    }

    static QString windowsPath(const QString &path) { return u"Z:"_qs + QDir::toNativeSeparators(path).replace(u'/', u'\\'); }

    // Runs a script through one of the drivers; the output's lines, or an empty list.
    QList<QByteArray> run(bool wine, const QString &folder, const QByteArray &script) {
        static int runs = 0;
        const QString base = m_dir.filePath(QStringLiteral("run%1").arg(++runs));
        writeFile(base + QStringLiteral(".script"), script);
        QProcess p;
        p.setStandardOutputFile(base + QStringLiteral(".stdout"));
        p.setStandardErrorFile(base + QStringLiteral(".stderr"));
        if (wine) {
            p.setProcessEnvironment(wineEnvironment());
            p.start(m_wine, {QStringLiteral(PROFCALL_EXE), windowsPath(folder), windowsPath(base + u".script"_qs),
                             windowsPath(base + u".out"_qs)});
        } else {
            p.start(QStringLiteral(PROFCALL_NATIVE), {folder, base + u".script"_qs, base + u".out"_qs});
        }
        // The first run of Wine makes its prefix; the bound is generous for a loaded machine.
        if (!p.waitForFinished(170000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            p.kill();
            p.waitForFinished();
            qWarning("%s failed: %s", wine ? "profcall.exe under Wine" : "profcall-native",
                     readFile(base + QStringLiteral(".stderr")).right(2000).constData());
            return {};
        }
        QByteArray out = readFile(base + QStringLiteral(".out"));
        if (out.endsWith('\n')) out.chop(1);
        return out.split('\n');
    }

    void putFiles(const QString &folder) {
        QDir().mkpath(folder);
        for (const Case &c : m_cases) {
            const QString path = folder + u'/' + c.id + QStringLiteral(".ini");
            QFile::remove(path);
            if (c.hasFile) writeFile(path, c.file);
        }
    }

private slots:
    void initTestCase() {
        QVERIFY2(QFile::exists(QStringLiteral(PROFCALL_EXE)),
                 "profcall.exe was not built: x86_64-w64-mingw32-gcc is missing (scripts/deps.sh installs it)");
        for (const QString &name : {u"wine64"_qs, u"/usr/lib/wine/wine64"_qs, u"wine"_qs}) {
            m_wine = name.startsWith(u'/') ? (QFile::exists(name) ? name : QString())
                                           : QStandardPaths::findExecutable(name);
            if (!m_wine.isEmpty()) break;
        }
        QVERIFY2(!m_wine.isEmpty(), "Wine is missing (scripts/deps.sh installs wine64)");
        const QString locale = m_stateDir + QStringLiteral("/locale/ja_JP.UTF-8");
        if (!QFileInfo(locale + QStringLiteral("/LC_CTYPE")).exists()) {
            QDir().mkpath(m_stateDir + QStringLiteral("/locale"));
            QProcess def;
            def.setProcessChannelMode(QProcess::MergedChannels);
            def.start(QStringLiteral("localedef"), {u"-i"_qs, u"ja_JP"_qs, u"-f"_qs, u"UTF-8"_qs, locale});
            QVERIFY2(def.waitForFinished(120000), "localedef did not finish");
            QVERIFY2(QFileInfo(locale + QStringLiteral("/LC_CTYPE")).exists(),
                     qPrintable(u"localedef made no ja_JP.UTF-8 locale (the locales package has its sources): "_qs +
                                QString::fromLocal8Bit(def.readAll())));
        }
        // Everything below means something only under code page 932.
        const QList<QByteArray> acp = run(true, m_dir.path(), "A\n");
        QCOMPARE(acp, QList<QByteArray>{"A 932"});

        m_cases = tableCases();
        Generator generator(20261214);
        for (int i = 0; i < 160; ++i) m_cases.append(generator.make(i));
    }

    void cleanupTestCase() {
        // The Wine server of our prefix would linger a few seconds; end it now.
        QProcess server;
        server.setProcessEnvironment(wineEnvironment());
        const QString path = QFile::exists(u"/usr/lib/wine/wineserver"_qs) ? u"/usr/lib/wine/wineserver"_qs
                                                                           : u"wineserver"_qs;
        server.start(path, {u"-k"_qs});
        server.waitForFinished(30000);
    }

    void sameCallsSameResults() {
        const QString ours = m_dir.filePath(QStringLiteral("ours"));
        const QString wine = m_dir.filePath(QStringLiteral("wine"));
        putFiles(ours);
        putFiles(wine);
        QByteArray script;
        for (const Case &c : m_cases) {
            script += "# " + c.id.toLatin1() + '\n';
            for (const Op &op : c.ops) script += scriptLine(c.id + QStringLiteral(".ini"), op) + '\n';
        }
        const QList<QByteArray> got = run(false, ours, script);
        const QList<QByteArray> want = run(true, wine, script);
        QCOMPARE(got.size(), script.count('\n'));
        QCOMPARE(want.size(), got.size());

        int line = 0, compared = 0, mended = 0, departed = 0;
        QStringList failures;
        for (const Case &c : m_cases) {
            ++line;  // the case's comment line
            QMap<QString, QString> mends;  // folded name -> the value as it must read back
            // A file Windows keeps in its ANSI code page: no byte-order mark, or no file yet.
            const bool ansi = !c.hasFile || !(c.file.startsWith("\xFF\xFE") || c.file.startsWith("\xFE\xFF") ||
                                              c.file.startsWith("\xEF\xBB\xBF"));
            for (const Op &op : c.ops) {
                const QByteArray &a = got[line];
                const QByteArray &b = want[line];
                ++line;
                const QString where = QStringLiteral("%1 %2 [%3] %4").arg(c.id, c.name, op.section, op.key);
                const QString name = folded(op.section, op.key);
                if (op.kind == 'W') {
                    // Values Windows would write with '?' or a best-fit stand-in, or that our
                    // writer quotes or mends, read back exactly from our files only.
                    if (ProfileFile::EncodeValue(op.text) != op.text || (ansi && !exactInCp932(op.text)))
                        mends[name] = QString(op.text).replace(u'\r', u' ').replace(u'\n', u' ');
                    else
                        mends.remove(name);
                }
                if (op.wineDeparts) {
                    ++departed;
                    const QByteArray windows = expectedRead(op.windows == u"<def>"_qs ? op.text : op.windows, op.size);
                    if (a != windows)
                        failures << QStringLiteral("%1: Windows gives %2, we gave %3").arg(where, shown(windows), shown(a));
                    else
                        qInfo("Wine departs from Windows in %s: %s (Windows and we: %s)", qPrintable(where),
                              qPrintable(shown(b)), qPrintable(shown(a)));
                } else if (op.kind == 'G' && mends.contains(name)) {
                    ++mended;
                    const QByteArray exact = expectedRead(mends[name], op.size);
                    if (a != exact)
                        failures << QStringLiteral("%1: wrote %2, read back %3").arg(where, shown(exact), shown(a));
                } else {
                    ++compared;
                    if (a != b) failures << QStringLiteral("%1: Wine %2, we %3").arg(where, shown(b), shown(a));
                }
            }
        }
        qInfo("%d calls gave the same results, %d reads of our mended values read back exactly, "
              "%d reads where Wine departs from Windows gave Windows' results", compared - int(failures.size()),
              mended, departed);
        const qsizetype callFailures = failures.size();

        // The files each side left behind, read by both.
        QByteArray across;
        for (const Case &c : m_cases) {
            if (!std::any_of(c.ops.cbegin(), c.ops.cend(), [](const Op &op) { return op.kind == 'W'; })) continue;
            for (const char *side : {"ours", "wine"}) {
                across += "# " + c.id.toLatin1() + ' ' + side + '\n';
                for (const auto &[section, key] : c.names)
                    across += scriptLine(QLatin1String(side) + u'/' + c.id + u".ini"_qs, get(section, key, u"<def>"_qs, 1000)) + '\n';
            }
        }
        const QList<QByteArray> ourReads = run(false, m_dir.path(), across);
        const QList<QByteArray> wineReads = run(true, m_dir.path(), across);
        QCOMPARE(ourReads.size(), across.count('\n'));
        QCOMPARE(wineReads.size(), ourReads.size());
        const QList<QByteArray> acrossLines = across.split('\n');
        int readAcross = 0;
        QString current;
        bool skip = false;
        const Case *currentCase = nullptr;
        for (qsizetype i = 0; i < ourReads.size(); ++i) {
            if (ourReads[i].startsWith('#')) {
                const QList<QByteArray> f = ourReads[i].split(' ');
                for (const Case &c : m_cases)
                    if (c.id.toLatin1() == f[1]) currentCase = &c;
                current = QString::fromLatin1(ourReads[i].mid(2));
                skip = !currentCase->wineDeparts.isEmpty() || (f[2] == "ours" && currentCase->utf8);
                continue;
            }
            if (skip) continue;
            ++readAcross;
            if (ourReads[i] != wineReads[i])
                failures << QStringLiteral("%1 (%2), read %3: Wine %4, we %5")
                                .arg(current, currentCase->name, QString::fromLatin1(acrossLines[i]),
                                     shown(wineReads[i]), shown(ourReads[i]));
        }
        qInfo("%d reads of the written files agreed", readAcross - int(failures.size() - callFailures));
        for (const Case &c : m_cases) {
            if (!c.wineDeparts.isEmpty()) qInfo("%s (%s): not read across: %s", qPrintable(c.id), qPrintable(c.name), qPrintable(c.wineDeparts));
            if (c.utf8) qInfo("%s (%s): our UTF-8 file not given to Wine", qPrintable(c.id), qPrintable(c.name));
            if (c.sameBytes && readFile(ours + u'/' + c.id + u".ini"_qs) != readFile(wine + u'/' + c.id + u".ini"_qs))
                failures << QStringLiteral("%1 (%2): the files differ:\n  Wine %3\n  we   %4")
                                .arg(c.id, c.name, QString::fromLatin1(readFile(wine + u'/' + c.id + u".ini"_qs).toHex(' ')),
                                     QString::fromLatin1(readFile(ours + u'/' + c.id + u".ini"_qs).toHex(' ')));
        }
        if (!failures.isEmpty()) QFAIL(qPrintable(failures.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TestProfileWine)
#include "test_profile_wine.moc"
