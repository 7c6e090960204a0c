#pragma once
// Where playback of a history entry stopped, and whether playing it again starts there.
#include <QString>

// The saved position of videoId from the keys POSITION (whole seconds) and POSITIONID (the
// video it was saved for) of its history section; -1 when there is none, when the text is not
// a whole number of seconds, or when it belongs to another video (the Windows program moves
// entries between sections and leaves keys it does not know where they are).
int ParseResumePosition(const QString &position, const QString &owner, const QString &videoId);

// Where playing again starts, in seconds: the saved position for a movie longer than three
// minutes when it lies between 10 s and 95 % of the length; else 0 (also for an unknown length).
int ResumeStart(int position, double duration);

// "m:ss", or "h:mm:ss" from an hour on.
QString PositionText(int seconds);
