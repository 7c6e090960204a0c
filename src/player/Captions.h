#pragma once
// Captions: the tracks a movie's server offers, the viewer's choice among them (kept in
// Zembrin.ini as CAPTION) and the Japanese name of each. Plain logic; the engine plays the track.
#include <QList>
#include <QString>

#include "res/SettingsFile.h"

enum class CaptionKind { Made, Generated, Translated };  // by people; from the speech; then translated

struct CaptionTrack {
    QString lang;  // as the server names it: "ja", "en-US"
    CaptionKind kind = CaptionKind::Made;
    QString url;   // on the movie's own server
    bool operator==(const CaptionTrack &) const = default;
};

// What the viewer last chose. Never chosen: off, unless the movie has a Japanese track made by
// people. Off keeps the language, so the key C turns the same captions on again.
struct CaptionChoice {
    bool chosen = false;  // false: never chosen (a first start), the rest unused
    bool on = false;
    QString lang;         // empty: no language chosen yet
    CaptionKind kind = CaptionKind::Made;
    bool operator==(const CaptionChoice &) const = default;
};

// The track of tracks to play under choice, or -1 for none. A language chosen before is taken in
// the kind chosen, else made by people, else generated, else translated.
int PickCaption(const QList<CaptionTrack> &tracks, const CaptionChoice &choice);
// The choice after the key C: on with the last language; with none yet, the first track.
CaptionChoice ToggledCaption(const CaptionChoice &choice, const QList<CaptionTrack> &tracks, int inUse);

// The language in its own tongue (QLocale's name: 日本語, English, français), else the code as
// given; generated tracks marked （自動生成）, translated ones （自動翻訳）.
QString CaptionName(const CaptionTrack &track);

// CAPTION's text: "on:ja:made", "off:en:auto", "off" (never a language); kinds made, auto, tran.
QString CaptionChoiceText(const CaptionChoice &choice);
// A missing or malformed value is a choice never made.
CaptionChoice ParseCaptionChoice(const QString &text);
CaptionChoice ReadCaptionChoice(SettingsFile &settings);
void StoreCaptionChoice(SettingsFile &settings, const CaptionChoice &choice);
