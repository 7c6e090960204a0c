#pragma once
// What the Player says, in Japanese, when a movie cannot play; libmpv's own words go to the
// detail only.
#include <QByteArray>
#include <QString>

// For one of libmpv's error codes (mpv_error).
QString FailureText(int mpvError);
// A read of the movie broke off for good after it had opened.
QString BrokenReadText();
// Whether a line of libmpv's log (its module prefix and text) tells of such a read: libavformat's
// http giving up. Once the movie has opened, libmpv takes that for the movie's end, and its
// loop would open the movie again at once, for ever.
bool IsBrokenRead(const QByteArray &prefix, const QByteArray &text);
// The Player was told not to use the network.
QString NoNetworkText();
// The countdown of a movie held back till its start time, for the seconds left.
QString CountdownText(qint64 msLeft);
