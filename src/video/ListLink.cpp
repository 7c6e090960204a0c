#include "video/ListLink.h"

#include "video/VideoId.h"
#include "video/VideoSearch.h"
#include "wire/Wire.h"

namespace {
bool endsValue(QChar c) { return c == u'&' || c == u'#' || c.isSpace(); }
}  // namespace

bool ValidListId(const QString &id) {
    // Any unit outside ASCII becomes bytes the rule refuses.
    return wire::ValidListId(id.toUtf8().toStdString());
}

QString ExtractListId(const QString &input) {
    if (!input.contains(QLatin1String("http://")) && !input.contains(QLatin1String("https://"))) return QString();
    const QLatin1String key("list=");
    for (qsizetype at = input.indexOf(key); at >= 0; at = input.indexOf(key, at + 1)) {
        // "playlist=" or "xlist=" are other parameters.
        if (at == 0 || (input.at(at - 1) != u'?' && input.at(at - 1) != u'&')) continue;
        const qsizetype from = at + key.size();
        qsizetype end = from;
        while (end < input.size() && !endsValue(input.at(end))) ++end;
        const QString id = input.mid(from, end - from);
        return ValidListId(id) ? id : QString();
    }
    return QString();
}

BoxReading ReadBox(const QString &typed) {
    BoxReading r;
    r.listId = ExtractListId(typed);
    // A list link's video: the one it names when that is a whole ID; else (a playlist page)
    // the list's first entry plays.
    if (!r.listId.isEmpty()) {
        r.action = BoxAction::Queue;
        r.videoId = ExtractVideoId(typed);
        if (r.videoId.size() != 11 || !ValidListId(r.videoId)) r.videoId.clear();
        return r;
    }
    r.videoId = ExtractVideoId(typed);
    if (!r.videoId.isEmpty()) r.action = BoxAction::Load;
    else if (IsSearchWords(typed)) r.action = BoxAction::Search;
    return r;
}
