#pragma once
#include <QString>

// The bare video ID in what the user typed: the 11 units after the first "v=" when the text
// holds "http://", else the whole text when it is exactly 11 units long; empty otherwise.
QString ExtractVideoId(QString input);
