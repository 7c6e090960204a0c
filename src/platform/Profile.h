#pragma once
// INI files read and written the way the classic Windows profile functions do:
// names matched without regard to ASCII case, blanks (0x09-0x0D, 0x1A, 0x20) around
// lines, names and values dropped, one pair of matching quotes around a value removed,
// first section and key win; a section name ends at the first "]" or at the line end.
//
// ProfileFile reads a file once and indexes it, so any number of reads and writes cost
// one read and one write of the file; the free functions are one-shot conveniences.
#include <QHash>
#include <QString>
#include <QStringView>
#include <vector>

class ProfileFile {
public:
    enum class Encoding {
        Utf8,     // new files, and files without a byte-order mark that decode as UTF-8
                  // and hold more than ASCII
        Utf8Bom,  // UTF-8 with a byte-order mark, written back with it
        Utf16Le,  // byte-order mark FF FE, written back the same way
        Utf16Be,  // byte-order mark FE FF, written back the same way
        Cp932,    // no mark and plain ASCII or not valid UTF-8: code page 932, written back
                  // the same way
                  // unless it cannot hold the text exactly (or its bytes would pass for
                  // other UTF-8 text): then as Utf16Le
    };

    ProfileFile() = default;
    // Same as Load(path).
    explicit ProfileFile(const QString &path);

    // Reads and indexes the file. A missing file is an empty profile and not an error.
    // Returns false (see ErrorString) when the file exists but cannot be read; the profile
    // is then empty, and Save refuses to overwrite what it could not read.
    bool Load(const QString &path);

    // The value of key in section, or def when the section or the key is missing or the
    // key's first line has no "="; an empty value reads as empty. The default loses its
    // trailing U+0020 blanks and one pair of matching quotes. maxChars >= 0 cuts the
    // result (the default too) to that many UTF-16 code units.
    QString GetString(QStringView section, QStringView key, const QString &def = QString(),
                      qsizetype maxChars = -1) const;
    // The value's first 29 characters as a number the Windows way: leading blanks, an
    // optional sign, "0x"/"0o"/"0b" for base 16/8/2, then digits up to the first other
    // character ("  12abc" -> 12, "abc" -> 0, "0x10" -> 16); def when missing or empty. Only
    // the low 32 bits of a larger number are kept, as on Windows (callers bound it).
    int GetInt(QStringView section, QStringView key, int def) const;
    bool HasSection(QStringView section) const;

    // Sets key in section: an existing key's line (with or without "=") is replaced where
    // it stands (the key's spelling kept; a last line gets a line end), a new key goes
    // after the last non-blank line of its section, a new section at the end of the file.
    // Line breaks in value become blanks, and a value the reader would change (blanks at
    // either end, a matching pair of quotes around it) is written inside one more pair of
    // double quotes, so GetString gives it back exactly.
    void SetString(QStringView section, QStringView key, const QString &value);
    void SetInt(QStringView section, QStringView key, int value);

    // Writes the whole file to a temporary file in the same folder and renames it over the
    // old one. Returns false (see ErrorString) when that fails; the old file stays as it was.
    bool Save();

    QString Path() const { return m_path; }
    Encoding FileEncoding() const { return m_encoding; }
    QString ErrorString() const { return m_error; }
    // The file as it would be saved, before encoding.
    QString Text() const;

    // value as SetString writes it into the file.
    static QString EncodeValue(const QString &value);

private:
    struct Line {
        QString text;
        QString eol;       // "\r\n", "\n", "\r" or empty for a last line without one
        int addedFrom = -1;  // index into m_sections whose new keys follow this line
    };
    struct Section {
        int header = -1;  // line of the header in m_lines, -1 for a section we add
        int anchor = -1;  // last non-blank line of the section; new keys go after it
        QString name;     // for a section we add
        std::vector<Line> added;
        // Folded key name -> line: >= 0 in m_lines, < 0 is -(index in added) - 1.
        QHash<QString, int> keys;
    };

    void parse(const QString &text);
    const Line *keyLine(QStringView section, QStringView key) const;
    QString newLineEnd() const;

    QString m_path;
    QString m_error;
    bool m_readFailed = false;
    Encoding m_encoding = Encoding::Utf8;
    std::vector<Line> m_lines;
    std::vector<Section> m_sections;
    QHash<QString, int> m_sectionIndex;  // folded name -> index in m_sections
    QString m_eol = QStringLiteral("\r\n");
};

// One-shot forms of the classic functions, each reading the file anew.
// maxChars is the number of characters kept (a buffer of 261 holds 260).
QString GetPrivateProfileString(QStringView section, QStringView key, const QString &def,
                                qsizetype maxChars, const QString &path);
int GetPrivateProfileInt(QStringView section, QStringView key, int def, const QString &path);
// Returns false when the file could not be read or written; *error then says why.
bool WritePrivateProfileString(QStringView section, QStringView key, const QString &value,
                               const QString &path, QString *error = nullptr);
