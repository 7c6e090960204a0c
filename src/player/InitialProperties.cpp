/*
 * Turns a block of dialog-initialisation bytes into movie settings in three stages.
 * ParseInitEntries splits the block into entries, DecodeFlashState unpacks the persisted control
 * state from the matching entry, and MovieSettingsFrom converts its text values over the defaults.
 * The first two read through a bounds-checked Reader and report an error as text with a byte
 * position, an empty string meaning success. LoadMovieSettings runs the stages in order and stops
 * at the first error.
 */
#include "player/InitialProperties.h"

#include <QtEndian>

namespace {
// Bounds-checked little-endian reader.
class Reader {
public:
    // Keeps a reference, not a copy, so the byte array must outlive the reader.
    explicit Reader(const QByteArray &b) : m_data(b) {}
    qsizetype left() const { return m_data.size() - m_pos; }
    bool u16(quint16 &v) {
        if (left() < 2) return false;
        v = qFromLittleEndian<quint16>(m_data.constData() + m_pos);
        m_pos += 2;
        return true;
    }
    bool u32(quint32 &v) {
        if (left() < 4) return false;
        v = qFromLittleEndian<quint32>(m_data.constData() + m_pos);
        m_pos += 4;
        return true;
    }
    bool bytes(quint32 n, QByteArray &out) {
        // Both sides are compared as unsigned 64-bit values, so a huge length from the data cannot
        // turn negative or wrap and pass the check.
        if (quint64(n) > quint64(left())) return false;
        out = m_data.mid(m_pos, qsizetype(n));
        m_pos += qsizetype(n);
        return true;
    }
    qsizetype pos() const { return m_pos; }

private:
    const QByteArray &m_data;
    qsizetype m_pos = 0;
};

// A failed read does not move the position, so the number tells how far reading got before the
// error.
QString at(const Reader &r, const char *what) {
    return QStringLiteral("%1 at byte %2").arg(QLatin1String(what)).arg(r.pos());
}

// Flash writes booleans as "-1"/"0" or "true"/"false".
bool boolOf(const FlashValue *v, bool fallback) {
    // An absent value keeps the fallback, as does text that is neither a word nor a number; a
    // number other than 0 means true.
    if (!v || !v->present) return fallback;
    const QString t = v->text.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
    bool ok = false;
    const int n = t.toInt(&ok);
    return ok ? n != 0 : fallback;
}
}  // namespace

// On an error, the entries read before it stay in the list, so callers must check the returned
// text first.
QString ParseInitEntries(const QByteArray &block, QList<InitEntry> &entries) {
    entries.clear();
    Reader r(block);
    for (;;) {
        quint16 id = 0;
        // Even an empty list needs its two-byte terminator, so an empty block is an error.
        if (!r.u16(id)) return at(r, "list not ended");
        if (id == 0) break;
        InitEntry e;
        e.controlId = id;
        quint32 length = 0;
        // An entry is a 2-byte id, a 2-byte message and a 4-byte length, then the data: 5 data
        // bytes make an entry of 13 bytes.
        if (!r.u16(e.message) || !r.u32(length)) return at(r, "truncated entry header");
        if (!r.bytes(length, e.data)) return at(r, "entry data longer than the block");
        entries.append(e);
    }
    if (r.left() != 0) return at(r, "bytes after the end of the list");
    return {};
}

// The stream holds no names, so a value is known by its place alone. Moving, adding or removing a
// name here shifts the meaning of the values after it.
const QList<QString> &FlashValueNames() {
    static const QList<QString> names{
        QStringLiteral("FlashVars"),      QStringLiteral("Movie"),
        QStringLiteral("Src"),            QStringLiteral("WMode"),
        QStringLiteral("Play"),           QStringLiteral("Loop"),
        QStringLiteral("Quality"),        QStringLiteral("SAlign"),
        QStringLiteral("Menu"),           QStringLiteral("Base"),
        QStringLiteral("AllowScriptAccess"), QStringLiteral("Scale"),
        QStringLiteral("DeviceFont"),     QStringLiteral("EmbedMovie"),
        QStringLiteral("BGColor"),        QStringLiteral("SWRemote"),
        QStringLiteral("MovieData"),      QStringLiteral("InlineData"),
        QStringLiteral("SeamlessTabbing"), QStringLiteral("Profile"),
        QStringLiteral("ProfileAddress"), QStringLiteral("ProfilePort"),
        QStringLiteral("AllowNetworking"), QStringLiteral("AllowFullScreen"),
    };
    return names;
}

// Matches the name exactly, with case. The pointer leads into the values list and holds only while
// that list is neither changed nor destroyed.
const FlashValue *FlashState::find(const QString &name) const {
    for (const FlashValue &v : values)
        if (v.name == name) return &v;
    return nullptr;
}

QString DecodeFlashState(const QByteArray &entryData, FlashState &state) {
    // Starts from an empty state; after an error it may hold the values decoded up to that point.
    state = FlashState();
    Reader r(entryData);
    quint32 keyLength = 0;
    QByteArray key;
    // The key is read just to step over it; its bytes are not used.
    if (!r.u32(keyLength)) return at(r, "truncated licence-key length");
    if (!r.bytes(keyLength, key)) return at(r, "licence key longer than the data");

    QByteArray magic;
    if (!r.bytes(4, magic)) return at(r, "truncated stream header");
    if (magic != QByteArrayLiteral("gUfU")) return at(r, "bad stream magic");
    quint32 w = 0, h = 0;
    if (!r.u32(state.format) || !r.u32(w) || !r.u32(h)) return at(r, "truncated stream header");
    // The extent is stored as unsigned words but carries signed numbers, so the same bits are
    // reinterpreted.
    state.width = qint32(w);
    state.height = qint32(h);

    for (const QString &name : FlashValueNames()) {
        FlashValue v;
        v.name = name;
        if (!r.u16(v.tag)) return at(r, "truncated value tag");
        if (v.tag == kTagString) {
            quint32 count = 0;
            QByteArray raw;
            if (!r.u32(count)) return at(r, "truncated string length");
            // The count is in bytes and the text is UTF-16, so it must be even; 0 means no string
            // at all.
            if (count == 1 || count % 2 != 0) return at(r, "odd string byte count");
            if (!r.bytes(count, raw)) return at(r, "string longer than the stream");
            if (count > 0) {
                // The count is at least 2 here, so both terminator bytes can be indexed.
                if (raw.at(raw.size() - 1) != 0 || raw.at(raw.size() - 2) != 0)
                    return at(r, "string without terminator");
                v.present = true;
                // The terminator is left out of the text: "-1" is stored as 6 bytes and gives 2
                // units.
                const qsizetype units = (raw.size() - 2) / 2;
                v.text.resize(units);
                for (qsizetype i = 0; i < units; ++i)
                    v.text[i] = QChar(qFromLittleEndian<quint16>(raw.constData() + 2 * i));
            }
        } else if (v.tag == kTagObject) {
            if (!r.bytes(16, v.clsid)) return at(r, "truncated object identifier");
            v.present = v.clsid.count('\0') != 16;
        } else {
            // The length of a value follows from its tag, so after an unknown one the next value
            // cannot be found.
            return at(r, "unknown value tag");
        }
        state.values.append(v);
    }
    if (r.left() != 0) return at(r, "bytes after the last value");
    return {};
}

// Starts from the defaults and replaces a setting when its value is present; an unreadable boolean
// or colour leaves the default standing.
MovieSettings MovieSettingsFrom(const FlashState &state) {
    MovieSettings s;
    s.play = boolOf(state.find(QStringLiteral("Play")), s.play);
    s.loop = boolOf(state.find(QStringLiteral("Loop")), s.loop);
    s.contextMenu = boolOf(state.find(QStringLiteral("Menu")), s.contextMenu);
    s.allowFullScreen = boolOf(state.find(QStringLiteral("AllowFullScreen")), s.allowFullScreen);
    if (const FlashValue *v = state.find(QStringLiteral("Scale")); v && v->present)
        s.keepAspect = v->text.compare(QLatin1String("ExactFit"), Qt::CaseInsensitive) != 0;
    if (const FlashValue *v = state.find(QStringLiteral("BGColor")); v && v->present) {
        QString hex = v->text.trimmed();
        // The colour is accepted with or without its hash sign: "FF0000" becomes "#FF0000".
        if (!hex.startsWith(QLatin1Char('#'))) hex.prepend(QLatin1Char('#'));
        const QColor c = QColor::fromString(hex);
        if (c.isValid()) s.background = c;
    }
    if (const FlashValue *v = state.find(QStringLiteral("AllowNetworking")); v && v->present)
        s.network = v->text.compare(QLatin1String("none"), Qt::CaseInsensitive) != 0;
    return s;
}

QString LoadMovieSettings(const QByteArray &block, quint16 controlId, MovieSettings &settings,
                          FlashState *stateOut) {
    settings = MovieSettings();
    QList<InitEntry> entries;
    QString error = ParseInitEntries(block, entries);
    if (!error.isEmpty()) return error;
    for (const InitEntry &e : entries) {
        // The first entry that matches both control and message decides; later ones are not looked
        // at.
        if (e.controlId != controlId || e.message != kLoadStateMessage) continue;
        FlashState state;
        error = DecodeFlashState(e.data, state);
        // The settings are still at their defaults here, and the caller's state has not been
        // written.
        if (!error.isEmpty()) return error;
        settings = MovieSettingsFrom(state);
        if (stateOut) *stateOut = state;
        return {};
    }
    return QStringLiteral("no load-state entry for control %1").arg(controlId);
}
