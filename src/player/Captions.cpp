/*
 * Decides which caption track plays, flips captions on and off, names tracks for display and keeps
 * the viewer's choice as one short settings text. A choice holds a language and a kind rather than
 * a track index, so PickCaption can match it against a different list of tracks. ToggledCaption
 * uses that same matching to see whether a remembered choice still finds a track. Reading and
 * storing go through ParseCaptionChoice and CaptionChoiceText, which must agree on the text form.
 */
#include "player/Captions.h"

#include <QLocale>
#include <QRegularExpression>

namespace {
// These words are part of the stored text and kindOf looks them up again, so changing one makes
// settings already saved with it unreadable.
const char *kindWord(CaptionKind kind) {
    switch (kind) {
    case CaptionKind::Made: return "made";
    case CaptionKind::Generated: return "auto";
    case CaptionKind::Translated: return "tran";
    }
    return "made";
}

bool kindOf(const QString &word, CaptionKind &kind) {
    for (CaptionKind k : {CaptionKind::Made, CaptionKind::Generated, CaptionKind::Translated})
        if (word == QLatin1String(kindWord(k))) {
            kind = k;
            return true;
        }
    return false;
}

bool japanese(const QString &lang) { return lang == QLatin1String("ja") || lang.startsWith(QLatin1String("ja-")); }
}  // namespace

int PickCaption(const QList<CaptionTrack> &tracks, const CaptionChoice &choice) {
    if (!choice.chosen) {
        for (int i = 0; i < tracks.size(); ++i)
            if (tracks[i].kind == CaptionKind::Made && japanese(tracks[i].lang)) return i;
        return -1;
    }
    if (!choice.on || choice.lang.isEmpty()) return -1;
    // The chosen kind is tried first, then the fixed order: with "en" Generated chosen and only
    // "en" Translated and Made present, Made wins. The language must match exactly, so "en" does
    // not find "en-US".
    for (CaptionKind kind : {choice.kind, CaptionKind::Made, CaptionKind::Generated, CaptionKind::Translated})
        for (int i = 0; i < tracks.size(); ++i)
            if (tracks[i].lang == choice.lang && tracks[i].kind == kind) return i;
    return -1;
}

CaptionChoice ToggledCaption(const CaptionChoice &choice, const QList<CaptionTrack> &tracks, int inUse) {
    CaptionChoice next = choice;
    next.chosen = true;
    if (inUse >= 0 && inUse < tracks.size()) {
        // Switching off records the track in use, so the next toggle can bring it back.
        next.on = false;
        next.lang = tracks[inUse].lang;
        next.kind = tracks[inUse].kind;
        return next;
    }
    next.on = true;
    // next.on must already be true here, since PickCaption returns -1 for a choice that is off.
    if (next.lang.isEmpty() || PickCaption(tracks, next) < 0) {
        if (tracks.isEmpty()) return choice;
        next.lang = tracks.first().lang;
        next.kind = tracks.first().kind;
    }
    return next;
}

QString CaptionName(const CaptionTrack &track) {
    const QLocale locale(track.lang);
    QString name = track.lang;
    // QLocale falls back to the C locale for a tag it does not know; the raw tag is then the name.
    if (locale.language() != QLocale::C) {
        // Without a region, the language alone: Qt names plain "en" for the United States.
        const bool regionGiven = track.lang.contains(QLatin1Char('-')) || track.lang.contains(QLatin1Char('_'));
        name = !regionGiven && locale.language() == QLocale::English ? QLocale::languageToString(QLocale::English)
                                                                      : locale.nativeLanguageName();
        if (name.isEmpty()) name = track.lang;
    }
    switch (track.kind) {
    case CaptionKind::Made: return name;
    case CaptionKind::Generated: return name + QStringLiteral("（自動生成）");
    case CaptionKind::Translated: return name + QStringLiteral("（自動翻訳）");
    }
    return name;
}

QString CaptionChoiceText(const CaptionChoice &choice) {
    const QString state = choice.on ? QStringLiteral("on") : QStringLiteral("off");
    if (choice.lang.isEmpty()) return state;
    return state + QLatin1Char(':') + choice.lang + QLatin1Char(':') + QLatin1String(kindWord(choice.kind));
}

CaptionChoice ParseCaptionChoice(const QString &text) {
    // "off:ja:auto" keeps its language and kind while off; a bare "off" has neither.
    static const QRegularExpression form(QStringLiteral("^(on|off)(?::([A-Za-z][A-Za-z0-9-]{0,34}):([a-z]+))?$"));
    const auto m = form.match(text);
    CaptionChoice c;
    if (!m.hasMatch()) return c;
    c.lang = m.captured(2);
    if (!c.lang.isEmpty() && !kindOf(m.captured(3), c.kind)) return {};
    c.on = m.captured(1) == QLatin1String("on");
    if (c.on && c.lang.isEmpty()) return {};  // on, but with what
    c.chosen = true;
    return c;
}

CaptionChoice ReadCaptionChoice(SettingsFile &settings) {
    return ParseCaptionChoice(settings.GetString(SettingsKeys::Caption).trimmed());
}

void StoreCaptionChoice(SettingsFile &settings, const CaptionChoice &choice) {
    settings.Set(SettingsKeys::Caption, CaptionChoiceText(choice));
}
