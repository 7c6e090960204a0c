#pragma once
// Why the video service gave no entry for a video, as it names the class (a Zembrin-Problem
// header: "unavailable", "restricted", "upcoming [<unix time>]", "ratelimited", "resolver"),
// in the user's words.
#include <QByteArray>
#include <QString>

// The Japanese reason for a class; empty for none or one this program does not know.
QString LoadProblemText(const QByteArray &problem);
// The class says the resolver is too old, or lacks its JavaScript runtime: set-up can mend it.
bool ResolverNeedsUpdate(const QByteArray &problem);
