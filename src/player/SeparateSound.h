#pragma once
// A movie whose sound comes as a stream of its own: the movie's server names the sound's address
// in a Zembrin-Audio header of a HEAD of the movie. The engine merges the two itself, and only
// from an address on the movie's own server: nothing else from the network steers the load.
#include <QByteArray>
#include <QString>

#include <functional>

// The sound's address for movieUrl from the header's value (a path on the same server), or an
// empty string when there is none or it is not one the engine follows: another scheme, host or
// port, or anything but plain printable ASCII.
QString SeparateSoundUrl(const QString &movieUrl, const QByteArray &reported);

// Asks the movie's server with a HEAD (blocking; up to the server's resolve time, or until
// abandon says true) and returns SeparateSoundUrl of its answer; empty for a movie that is not
// http(s) or on any failure (the load itself then shows why).
QString AskSeparateSound(const QString &movieUrl, const std::function<bool()> &abandon);
