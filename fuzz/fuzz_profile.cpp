// The INI reader on any file, and a read-modify-write cycle on it: whatever the reader
// sees must read back the same after the writer saved it, and every value set must read
// back as set (line breaks mended into blanks, half surrogate pairs into U+FFFD). A save
// keeps the file's encoding, but for a code page 932 file that cannot hold the text
// exactly, which turns UTF-16LE.
//
// Input: the file's bytes, optionally followed by "\n#EDITS\n" and edit records separated
// by NUL bytes, each "section\x01key\x01value" (UTF-8).
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <vector>

#include "FuzzCheck.h"
#include "platform/Profile.h"

namespace {
constexpr char kEditsMarker[] = "\n#EDITS\n";
constexpr size_t kMaxNames = 200;
const QString kMissing = QStringLiteral("\x01missing");

struct Entry {
    QString section;
    QString key;
    QString value;
};

bool isBlank(QChar c) {
    const char16_t u = c.unicode();
    return u == u' ' || (u >= 0x09 && u <= 0x0D) || u == 0x1A;
}

QString trimmed(QStringView s) {
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b])) ++b;
    while (e > b && isBlank(s[e - 1])) --e;
    return s.sliced(b, e - b).toString();
}

QString folded(const QString &s) {
    QString out = trimmed(s);
    for (QChar &c : out)
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + 32);
    return out;
}

// The section and key names a file's text shows; the values are asked of the reader.
std::vector<Entry> namesIn(const ProfileFile &profile) {
    std::vector<Entry> out;
    const QString text = profile.Text();
    QString section;
    bool inSection = false;
    qsizetype start = 0;
    while (start <= text.size() && out.size() < kMaxNames) {
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') ++end;
        const QString t = trimmed(QStringView(text).sliced(start, end - start));
        start = end + 1;
        if (t.isEmpty()) continue;
        if (t.front() == u'[') {  // the name ends at the first "]" or the line end
            const qsizetype close = t.indexOf(u']');
            section = t.mid(1, (close < 0 ? t.size() : close) - 1);
            inSection = true;
            continue;
        }
        const qsizetype eq = t.indexOf(u'=');
        if (inSection && eq >= 0) out.push_back({section, t.left(eq), QString()});
    }
    // A key in a repeated section or after a repeated key is not what the reader sees.
    std::vector<Entry> visible;
    for (Entry &e : out) {
        e.value = profile.GetString(e.section, e.key, kMissing);
        if (e.value != kMissing) visible.push_back(std::move(e));
    }
    return visible;
}

// A name the writer can hold: no brackets, equals signs or line breaks.
QString nameFrom(const QByteArray &bytes) {
    QString s = QString::fromUtf8(bytes);
    s.removeIf([](QChar c) { return c == u'[' || c == u']' || c == u'=' || c == u'\r' || c == u'\n'; });
    return s;
}

// What the writer makes of a name or value: half a surrogate pair becomes U+FFFD.
QString wholeCharacters(QString v) {
    for (qsizetype i = 0; i < v.size(); ++i) {
        if (v[i].isHighSurrogate() && i + 1 < v.size() && v[i + 1].isLowSurrogate()) ++i;
        else if (v[i].isSurrogate()) v[i] = QChar::ReplacementCharacter;
    }
    return v;
}

// ... and of a value, whose line breaks also become blanks.
QString mended(QString v) {
    v = wholeCharacters(v);
    for (QChar &c : v)
        if (c == u'\r' || c == u'\n') c = u' ';
    return v;
}

std::vector<Entry> editsFrom(const QByteArray &bytes) {
    std::vector<Entry> out;
    for (const QByteArray &record : bytes.split('\0')) {
        const qsizetype a = record.indexOf('\x01');
        const qsizetype b = a < 0 ? -1 : record.indexOf('\x01', a + 1);
        if (b < 0) continue;
        out.push_back({nameFrom(record.left(a)), nameFrom(record.mid(a + 1, b - a - 1)),
                       QString::fromUtf8(record.mid(b + 1))});
        if (out.size() >= kMaxNames) break;
    }
    return out;
}

bool sameName(const Entry &a, const Entry &b) {
    return folded(a.section) == folded(b.section) && folded(a.key) == folded(b.key);
}

void writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(f.write(bytes) == bytes.size());
}

void expectValues(const ProfileFile &profile, const std::vector<Entry> &expected, const char *stage) {
    for (const Entry &e : expected) {
        const QString got = profile.GetString(e.section, e.key, kMissing);
        FUZZ_CHECK2(got == e.value, QStringLiteral("%1: [%2] %3: expected %4, got %5")
                                        .arg(QLatin1String(stage), FuzzShow(e.section), FuzzShow(e.key),
                                             FuzzShow(e.value), FuzzShow(got)));
    }
}

// Saves, loads the file again and checks that it reads as before.
void saveAndReload(ProfileFile &profile, const std::vector<Entry> &expected, const char *stage) {
    const QString text = profile.Text();
    const ProfileFile::Encoding before = profile.FileEncoding();
    FUZZ_CHECK2(profile.Save(), profile.ErrorString());
    ProfileFile again;
    FUZZ_CHECK(again.Load(profile.Path()));
    // Plain ASCII is the same bytes in UTF-8 and code page 932, and reads back as code page
    // 932 (an empty file, as a new one: UTF-8).
    const bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
    using E = ProfileFile::Encoding;
    const ProfileFile::Encoding after = again.FileEncoding();
    FUZZ_CHECK2(after == before || (before == E::Cp932 && (after == E::Utf16Le || (ascii && after == E::Utf8))) ||
                    (before == E::Utf8 && ascii && after == E::Cp932),
                QStringLiteral("%1: encoding %2 became %3").arg(QLatin1String(stage)).arg(int(before)).arg(int(after)));
    FUZZ_CHECK2(again.Text() == text, QStringLiteral("%1: text changed on save: %2 -> %3")
                                         .arg(QLatin1String(stage), FuzzShow(text), FuzzShow(again.Text())));
    expectValues(again, expected, stage);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static QTemporaryDir dir;
    static const QString path = dir.filePath(QStringLiteral("Fuzz.ini"));
    static const QString copyPath = dir.filePath(QStringLiteral("Copy.ini"));

    const QByteArray input = FuzzBytes(data, size);
    const void *marker = memmem(input.constData(), input.size(), kEditsMarker, sizeof kEditsMarker - 1);
    const qsizetype split = marker ? static_cast<const char *>(marker) - input.constData() : input.size();
    const QByteArray fileBytes = input.left(split);
    const std::vector<Entry> edits = editsFrom(input.mid(split + sizeof kEditsMarker - 1));

    writeFile(path, fileBytes);
    QFile::remove(copyPath);

    ProfileFile profile;
    FUZZ_CHECK2(profile.Load(path), profile.ErrorString());
    const std::vector<Entry> read = namesIn(profile);

    // Every value read, written into a new file by the writer, reads back the same.
    {
        ProfileFile copy(copyPath);
        std::vector<Entry> firsts;
        for (const Entry &e : read) {
            // Names are compared as the writer will write them.
            const Entry first{wholeCharacters(e.section), wholeCharacters(e.key), mended(e.value)};
            bool seen = false;
            for (const Entry &f : firsts) seen = seen || sameName(first, f);
            if (seen) continue;
            firsts.push_back(first);
            copy.SetString(e.section, e.key, e.value);
        }
        expectValues(copy, firsts, "copy");
        saveAndReload(copy, firsts, "copy saved");
    }

    // The file saved unchanged reads as before; then edited, the edits read as set and
    // nothing else moved.
    saveAndReload(profile, read, "unchanged");
    std::vector<Entry> expected;
    for (const Entry &e : edits) {
        profile.SetString(e.section, e.key, e.value);
        const Entry set{wholeCharacters(e.section), wholeCharacters(e.key), mended(e.value)};
        std::erase_if(expected, [&](const Entry &x) { return sameName(x, set); });
        expected.push_back(set);
    }
    for (const Entry &e : read) {
        bool edited = false;
        for (const Entry &x : expected) edited = edited || sameName(x, e);
        bool first = true;  // a repeated key reads as its first line
        for (const Entry &x : read) {
            if (&x == &e) break;
            if (sameName(x, e)) first = false;
        }
        if (!edited && first) expected.push_back(e);
    }
    expectValues(profile, expected, "edited");
    saveAndReload(profile, expected, "edited saved");
    return 0;
}
