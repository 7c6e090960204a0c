#pragma once
// What is asked ahead of Load, while the user is still typing (the title lookup, the movie's
// first question), is good for this long; an older answer is asked again.
#include <QtGlobal>

constexpr qint64 kAheadKeepMs = 60000;
