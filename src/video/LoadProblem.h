#pragma once
// Why the video service gave no entry for a video, as it names the class (a Zembrin-Problem
// header: "offline", "unavailable", "private", "signin", "age", "members", "geo [<countries>]",
// "drm", "upcoming [<unix time>|in <seconds>|soon]", "ratelimited [<seconds>]", "resolver"), in
// the user's words.
#include <QByteArray>
#include <QString>

// The Japanese reason for a class; empty for none or one this program does not know.
QString LoadProblemText(const QByteArray &problem);
// The reason a search failed, for the classes a search can meet (no network, the sign-in check,
// the rate limit, the resolver); empty for the others.
QString SearchProblemText(const QByteArray &problem);
// The reason a list's page could not be read, for the classes a list read can meet (no network,
// the sign-in check, the rate limit, the resolver), short enough for the queue window's status
// line; empty for the others.
QString ListProblemText(const QByteArray &problem);
// The class says the resolver is too old, or lacks its JavaScript runtime: set-up can mend it.
bool ResolverNeedsUpdate(const QByteArray &problem);
// The class is one a signed-in session may mend (the sign-in or bot check, age, members).
bool SignInMayHelp(const QByteArray &problem);
