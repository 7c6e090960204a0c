#pragma once
// The movie control's initial properties: the dialog-initialisation block kept as a
// resource, the persisted control state inside it, and what of it applies to libmpv.
#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>
#include <QtGlobal>

#include "res/Resource.h"

// One entry of a dialog-initialisation block.
struct InitEntry {
    quint16 controlId = 0;
    quint16 message = 0;
    QByteArray data;
};

// Reads the entries up to the 16-bit 0 that ends the list. Returns an empty string on
// success, otherwise what is wrong; nothing is read past the end of `block`.
QString ParseInitEntries(const QByteArray &block, QList<InitEntry> &entries);

constexpr quint16 kTagString = 8;
constexpr quint16 kTagObject = 13;

// One persisted property. A string has text only when present; a byte count of 0
// stores an absent string, a count of 2 the empty one.
struct FlashValue {
    QString name;
    quint16 tag = 0;
    bool present = false;
    QString text;
    QByteArray clsid;  // tag 13: 16 bytes, all zero for no object
};

struct FlashState {
    quint32 format = 0;
    qint32 width = 0;   // HIMETRIC
    qint32 height = 0;  // HIMETRIC
    QList<FlashValue> values;

    const FlashValue *find(const QString &name) const;
};

// The names of the persisted values, in stream order.
const QList<QString> &FlashValueNames();

// Decodes the entry data of the load-state message: a licence-key length and key, then
// the persisted stream ("gUfU", format, extent, the named values). Exact: trailing bytes
// are an error too.
QString DecodeFlashState(const QByteArray &entryData, FlashState &state);

// What the movie control takes from the initial properties.
struct MovieSettings {
    bool play = true;             // start playing a loaded movie
    bool loop = true;             // loop the file
    bool keepAspect = true;       // Scale "ShowAll"
    QColor background = Qt::white;
    bool contextMenu = true;      // Menu
    bool allowFullScreen = false;
    bool network = true;          // AllowNetworking "all"
};

MovieSettings MovieSettingsFrom(const FlashState &state);

constexpr quint16 kMovieControlId = IDC_MOVIE;
constexpr quint16 kLoadStateMessage = 0x0376;

// Decodes the block's entry for `controlId` into settings. On any error returns the
// message and leaves `settings` at the defaults.
QString LoadMovieSettings(const QByteArray &block, quint16 controlId, MovieSettings &settings,
                          FlashState *state = nullptr);
