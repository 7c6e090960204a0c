/*
 * Turns a movie's picture heights into menu entries and keeps the viewer's choice; the range and
 * marking searches both rely on kQualityHeights running from highest to lowest.
 */
#include "player/PictureQuality.h"

#include <algorithm>
#include <iterator>

#include "wire/Wire.h"

namespace {
bool offeredHeight(int h) { return std::find(std::begin(kQualityHeights), std::end(kQualityHeights), h) != std::end(kQualityHeights); }
}  // namespace

QString QualityText(int height) {
    return height > 0 ? QString::number(height) + QLatin1Char('p') : QStringLiteral("自動");
}

QList<int> OfferedHeights(const QList<int> &videoHeights) {
    QList<int> offered;
    const qsizetype n = std::size(kQualityHeights);
    for (qsizetype i = 0; i < n; ++i) {
        const int top = kQualityHeights[i];
        // Each height covers the lines above the next lower one: 800 lies in 721 to 1080, so it
        // offers 1080, not 720.
        const int below = i + 1 < n ? kQualityHeights[i + 1] : 240;
        if (std::any_of(videoHeights.begin(), videoHeights.end(), [&](int h) { return h > below && h <= top; }))
            offered << top;
    }
    return offered;
}

int MarkedHeight(int choice, const QList<int> &offered) {
    if (choice <= 0 || offered.isEmpty()) return 0;
    for (const int h : offered)  // highest first
        if (h <= choice) return h;
    // Reached when all offered heights exceed the choice: 360 against {1080, 720} gives 1080.
    return offered.first();
}

QString WithHeightCap(const QString &url, int cap) {
    return QString::fromStdString(wire::WithHeightCap(url.toStdString(), cap));
}

int ReadQuality(SettingsFile &settings) {
    const int h = settings.GetInt(SettingsKeys::Quality, 0, 99999, 0);
    return offeredHeight(h) ? h : 0;
}

// Filtered as on reading: a height outside the table, such as 500, is stored as 0.
void StoreQuality(SettingsFile &settings, int height) { settings.SetInt(SettingsKeys::Quality, offeredHeight(height) ? height : 0); }
