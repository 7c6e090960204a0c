#include "platform/Profile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include "platform/CodePage.h"

namespace {
// Control characters 0x09-0x0D and the DOS end-of-file mark 0x1A count as blanks, as they
// do for the Windows functions.
bool isBlank(QChar c) {
    const char16_t u = c.unicode();
    return u == u' ' || (u >= 0x09 && u <= 0x0D) || u == 0x1A;
}

QStringView trimmed(QStringView s) {
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && isBlank(s[b])) ++b;
    while (e > b && isBlank(s[e - 1])) --e;
    return s.sliced(b, e - b);
}

// Names match without regard to ASCII case only, whatever the locale.
QString folded(QStringView s) {
    QString out = trimmed(s).toString();
    for (QChar &c : out)
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + 32);
    return out;
}

QStringView unquoted(QStringView v) {
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        v = v.sliced(1, v.size() - 2);
    return v;
}

// A key line's name: up to the first "=", or the whole line when it has none.
QStringView keyOf(QStringView trimmedLine) {
    const qsizetype eq = trimmedLine.indexOf(u'=');
    return trimmed(eq < 0 ? trimmedLine : trimmedLine.first(eq));
}

// The value of a key line as the reader sees it: trimmed, one pair of matching quotes off;
// null for a key line without "=", which reads as the default.
QString valueOf(const QString &line) {
    const QStringView t = trimmed(line);
    const qsizetype eq = t.indexOf(u'=');
    if (eq < 0) return QString();
    const QString v = unquoted(trimmed(t.sliced(eq + 1))).toString();
    return v.isNull() ? QStringLiteral("") : v;
}

// The default as the reader gives it: blanks (U+0020 only) off its end, though never its
// first character, then one pair of matching quotes off.
QString defaultOf(const QString &def) {
    qsizetype e = def.size();
    while (e > 1 && def[e - 1] == u' ') --e;
    return unquoted(QStringView(def).first(e)).toString();
}

// Files without a byte-order mark are taken as UTF-8 when they decode as UTF-8.
bool readsAsUtf8(const QByteArray &bytes) {
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString decoded = utf8(bytes);  // decoding happens on conversion to QString
    return !utf8.hasError();
}

bool isAscii(const QByteArray &bytes) {
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

QString cut(const QString &s, qsizetype maxChars) {
    return maxChars >= 0 && s.size() > maxChars ? s.left(maxChars) : s;
}
}  // namespace

ProfileFile::ProfileFile(const QString &path) { Load(path); }

bool ProfileFile::Load(const QString &path) {
    m_path = path;
    m_error.clear();
    m_readFailed = false;
    m_encoding = Encoding::Utf8;
    m_lines.clear();
    m_sections.clear();
    m_sectionIndex.clear();
    m_eol = QStringLiteral("\r\n");

    const QFileInfo info(path);
    if (!info.exists()) return true;
    QFile file(path);
    if (info.isDir()) {
        m_error = QStringLiteral("it is a folder, not a file");
    } else if (!file.open(QIODevice::ReadOnly)) {
        m_error = file.errorString();
    }
    QByteArray data;
    if (m_error.isEmpty()) {
        data = file.readAll();
        if (file.error() != QFileDevice::NoError) m_error = file.errorString();
    }
    if (!m_error.isEmpty()) {
        m_readFailed = true;
        return false;
    }

    // Our code strips the byte-order mark; a second one is text and must survive a save.
    constexpr auto kKeepBom = QStringConverter::Flag::ConvertInitialBom;
    QString text;
    if (data.startsWith("\xFF\xFE")) {
        m_encoding = Encoding::Utf16Le;
        text = QStringDecoder(QStringConverter::Utf16LE, kKeepBom)(data.sliced(2));
    } else if (data.startsWith("\xFE\xFF")) {
        m_encoding = Encoding::Utf16Be;
        text = QStringDecoder(QStringConverter::Utf16BE, kKeepBom)(data.sliced(2));
    } else if (data.startsWith("\xEF\xBB\xBF")) {
        m_encoding = Encoding::Utf8Bom;
        text = QStringDecoder(QStringConverter::Utf8, kKeepBom)(data.sliced(3));
    } else {
        if (!data.isEmpty() && isAscii(data)) {
            // The same bytes in either encoding; taken as the Windows program's code page, so
            // text added later stays readable there (or goes to UTF-16LE, never to UTF-8).
            m_encoding = Encoding::Cp932;
            text = QString::fromLatin1(data);
        } else if (readsAsUtf8(data)) {
            text = QString::fromUtf8(data);
        } else {
            // Files written by the Windows program are in its ANSI code page.
            m_encoding = Encoding::Cp932;
            text = Cp932ToUtf16(data);
        }
    }
    parse(text);
    return true;
}

void ProfileFile::parse(const QString &text) {
    bool eolSeen = false;
    qsizetype start = 0;
    const qsizetype n = text.size();
    while (start < n) {
        qsizetype end = start;
        while (end < n && text[end] != u'\r' && text[end] != u'\n') ++end;
        qsizetype next = end;
        if (next < n) next += (text[next] == u'\r' && next + 1 < n && text[next + 1] == u'\n') ? 2 : 1;
        Line line{text.sliced(start, end - start), text.sliced(end, next - end)};
        if (!eolSeen && !line.eol.isEmpty()) {
            m_eol = line.eol;
            eolSeen = true;
        }
        m_lines.push_back(std::move(line));
        start = next;
    }

    int current = -1;  // section the lines belong to; -1 before any and in repeated ones
    for (int i = 0; i < static_cast<int>(m_lines.size()); ++i) {
        const QStringView t = trimmed(m_lines[i].text);
        if (t.isEmpty()) continue;
        if (t.front() == u'[') {
            // The name ends at the first "]", or at the line end when there is none.
            qsizetype close = t.indexOf(u']');
            if (close < 0) close = t.size();
            const QString name = folded(t.sliced(1, close - 1));
            if (m_sectionIndex.contains(name)) {
                current = -1;  // the first section of a name wins
            } else {
                current = static_cast<int>(m_sections.size());
                Section s;
                s.header = s.anchor = i;
                m_sections.push_back(std::move(s));
                m_sectionIndex.insert(name, current);
            }
            continue;
        }
        if (current < 0) continue;
        Section &s = m_sections[current];
        s.anchor = i;
        // A line without "=" is a key too: it has no value, and it hides later lines of
        // the same key.
        const QString key = folded(keyOf(t));
        if (!s.keys.contains(key)) s.keys.insert(key, i);  // the first key wins
    }
}

const ProfileFile::Line *ProfileFile::keyLine(QStringView section, QStringView key) const {
    const auto si = m_sectionIndex.constFind(folded(section));
    if (si == m_sectionIndex.cend()) return nullptr;
    const Section &s = m_sections[*si];
    const auto ki = s.keys.constFind(folded(key));
    if (ki == s.keys.cend()) return nullptr;
    return *ki >= 0 ? &m_lines[*ki] : &s.added[-*ki - 1];
}

QString ProfileFile::GetString(QStringView section, QStringView key, const QString &def,
                               qsizetype maxChars) const {
    const Line *line = keyLine(section, key);
    const QString value = line ? valueOf(line->text) : QString();
    return cut(value.isNull() ? defaultOf(def) : value, maxChars);
}

int ProfileFile::GetInt(QStringView section, QStringView key, int def) const {
    // The value as read into a buffer of 30 characters, then taken as Windows takes a number:
    // blanks and control characters, a sign, "0x", "0o" or "0b" for another base, then
    // digits up to the first other character; only the low 32 bits are kept.
    const QString v = GetString(section, key, QString(), 29);
    if (v.isEmpty()) return def;
    qsizetype i = 0;
    while (i < v.size() && v[i].unicode() <= u' ') ++i;
    bool negative = false;
    if (i < v.size() && (v[i] == u'-' || v[i] == u'+')) negative = v[i++] == u'-';
    quint32 base = 10;
    if (i + 1 < v.size() && v[i] == u'0') {
        const QChar p = v[i + 1];
        base = p == u'x' ? 16 : p == u'o' ? 8 : p == u'b' ? 2 : 10;
        if (base != 10) i += 2;
    }
    quint32 n = 0;
    for (; i < v.size(); ++i) {
        const char16_t c = v[i].unicode();
        const quint32 digit = c >= u'0' && c <= u'9'   ? c - u'0'
                              : c >= u'a' && c <= u'z' ? c - u'a' + 10
                              : c >= u'A' && c <= u'Z' ? c - u'A' + 10
                                                       : 99;
        if (digit >= base) break;
        n = n * base + digit;  // wraps, as on Windows
    }
    return static_cast<int>(negative ? 0u - n : n);
}

bool ProfileFile::HasSection(QStringView section) const {
    return m_sectionIndex.contains(folded(section));
}

namespace {
// Half a surrogate pair has no UTF-8 form: what we write holds U+FFFD in its place, so it
// reads back as it stands in memory whatever the file's encoding.
QString wholeCharacters(QStringView text) {
    QString out = text.toString();
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out[i].isHighSurrogate() && i + 1 < out.size() && out[i + 1].isLowSurrogate()) ++i;
        else if (out[i].isSurrogate()) out[i] = QChar::ReplacementCharacter;
    }
    return out;
}
}  // namespace

QString ProfileFile::EncodeValue(const QString &value) {
    QString v = wholeCharacters(value);
    // A line break would end the line and let the rest forge sections and keys.
    for (QChar &c : v)
        if (c == u'\r' || c == u'\n') c = u' ';
    bool quote = !v.isEmpty() && (isBlank(v.front()) || isBlank(v.back()));
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front()) quote = true;
    return quote ? QLatin1Char('"') + v + QLatin1Char('"') : v;
}

QString ProfileFile::newLineEnd() const { return m_eol; }

void ProfileFile::SetString(QStringView rawSection, QStringView rawKey, const QString &value) {
    const QString sectionText = wholeCharacters(rawSection);
    const QString keyText = wholeCharacters(rawKey);
    const QStringView section = sectionText;
    const QStringView key = keyText;
    const QString encoded = EncodeValue(value);
    const QString sectionKey = folded(section);
    auto si = m_sectionIndex.constFind(sectionKey);
    if (si == m_sectionIndex.cend()) {
        Section s;
        s.name = trimmed(section).toString();
        m_sections.push_back(std::move(s));
        si = m_sectionIndex.insert(sectionKey, static_cast<int>(m_sections.size()) - 1);
    }
    const int sIndex = *si;
    Section &s = m_sections[sIndex];
    const QString keyName = folded(key);
    const auto ki = s.keys.constFind(keyName);
    if (ki != s.keys.cend()) {
        Line &line = *ki >= 0 ? m_lines[*ki] : s.added[-*ki - 1];
        line.text = keyOf(trimmed(line.text)).toString() + QLatin1Char('=') + encoded;  // its spelling kept
        if (line.eol.isEmpty()) line.eol = newLineEnd();  // a last line gets its line end
        return;
    }
    s.added.push_back(Line{trimmed(key).toString() + QLatin1Char('=') + encoded, newLineEnd()});
    s.keys.insert(keyName, -static_cast<int>(s.added.size()));
    if (s.header >= 0) m_lines[s.anchor].addedFrom = sIndex;
}

void ProfileFile::SetInt(QStringView section, QStringView key, int value) {
    SetString(section, key, QString::number(value));
}

QString ProfileFile::Text() const {
    QString out;
    bool open = false;  // the last line written has no line end yet
    auto put = [&](const QString &text, const QString &eol) {
        if (open) out += newLineEnd();
        out += text;
        out += eol;
        open = eol.isEmpty();
    };
    auto emitAdded = [&](const Section &s) {
        for (const Line &l : s.added) put(l.text, l.eol);
    };
    for (const Line &l : m_lines) {
        put(l.text, l.eol);
        if (l.addedFrom >= 0) emitAdded(m_sections[l.addedFrom]);
    }
    for (const Section &s : m_sections) {
        if (s.header >= 0) continue;
        put(QLatin1Char('[') + s.name + QLatin1Char(']'), newLineEnd());
        emitAdded(s);
    }
    return out;
}

bool ProfileFile::Save() {
    m_error.clear();
    if (m_readFailed) {
        m_error = QStringLiteral("the file could not be read, so it is not overwritten");
        return false;
    }
    const QString text = Text();
    QByteArray bytes;
    Encoding saveAs = m_encoding;
    switch (m_encoding) {
    case Encoding::Utf16Le:
        bytes = "\xFF\xFE" + QByteArray(QStringEncoder(QStringConverter::Utf16LE)(text));
        break;
    case Encoding::Utf16Be:
        bytes = "\xFE\xFF" + QByteArray(QStringEncoder(QStringConverter::Utf16BE)(text));
        break;
    case Encoding::Utf8Bom:
        bytes = "\xEF\xBB\xBF" + text.toUtf8();
        break;
    case Encoding::Cp932:
        // Kept in code page 932 for the Windows program; what it cannot hold exactly goes
        // to UTF-16LE, which both programs read without loss.
        // Bytes that happen to be valid UTF-8 would be read back as UTF-8 next time, and
        // unless they are plain ASCII, read wrong.
        if (!Utf16ToCp932Exact(text, &bytes) || (readsAsUtf8(bytes) && QString::fromUtf8(bytes) != text)) {
            saveAs = Encoding::Utf16Le;
            bytes = "\xFF\xFE" + QByteArray(QStringEncoder(QStringConverter::Utf16LE)(text));
        }
        break;
    case Encoding::Utf8:
        bytes = text.toUtf8();
        break;
    }
    if (QFileInfo(m_path).isDir()) {
        m_error = QStringLiteral("it is a folder, not a file");
        return false;
    }
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) {
        m_error = file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        m_error = file.errorString();
        file.cancelWriting();
        file.commit();
        return false;
    }
    if (!file.commit()) {
        m_error = file.errorString();
        return false;
    }
    m_encoding = saveAs;
    return true;
}

QString GetPrivateProfileString(QStringView section, QStringView key, const QString &def,
                                qsizetype maxChars, const QString &path) {
    return ProfileFile(path).GetString(section, key, def, maxChars);
}

int GetPrivateProfileInt(QStringView section, QStringView key, int def, const QString &path) {
    return ProfileFile(path).GetInt(section, key, def);
}

bool WritePrivateProfileString(QStringView section, QStringView key, const QString &value,
                               const QString &path, QString *error) {
    ProfileFile file;
    bool ok = file.Load(path);
    if (ok) {
        file.SetString(section, key, value);
        ok = file.Save();
    }
    if (!ok && error) *error = file.ErrorString();
    return ok;
}
