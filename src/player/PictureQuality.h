#pragma once
// The picture quality a viewer picks in the Player's menu (画質): a cap on the picture's lines,
// which travels to the movie's server as the movie URL's zembrin-height parameter and is kept
// in Zembrin.ini (QUALITY) for every later Load. 0 is 自動: no cap of ours, the server's own.
#include <QList>
#include <QString>

#include "res/SettingsFile.h"

// The heights offered, highest first.
inline constexpr int kQualityHeights[] = {1080, 720, 480, 360};

// "自動" for 0, else "720p" and the like.
QString QualityText(int height);

// The menu's heights for a video whose pictures have these heights: each of kQualityHeights
// that one of them falls to, a picture counting for the least offered height at or above it
// (a 1920x800 picture is 1080p); none below 241 lines or above 1080.
QList<int> OfferedHeights(const QList<int> &videoHeights);

// The entry shown as the one playing under the cap `choice`: the choice when offered; else
// the highest offered below it, which the cap gives; else the highest offered, which the
// server falls back to; 自動 (0) when nothing is offered or nothing is chosen.
int MarkedHeight(int choice, const QList<int> &offered);

// url with the cap as its zembrin-height parameter; url itself for 0.
QString WithHeightCap(const QString &url, int cap);

// QUALITY of Zembrin.ini: one of kQualityHeights, else 0 (a missing or strange value too).
int ReadQuality(SettingsFile &settings);
void StoreQuality(SettingsFile &settings, int height);
