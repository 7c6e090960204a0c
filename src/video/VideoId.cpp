#include "video/VideoId.h"

namespace {
constexpr qsizetype kIdLength = 11;
}

QString ExtractVideoId(QString input) {
    QString id;
    if (input.contains(QLatin1String("http://"))) {
        // The first "v=" anywhere wins, even inside a longer parameter name.
        const qsizetype at = input.indexOf(QLatin1String("v="));
        if (at >= 0) id = input.mid(at + 2, kIdLength);
    } else if (input.size() == kIdLength) {
        id = input;
    }
    return id;
}
