#pragma once
// What the Player says, in Japanese, when a movie cannot play; libmpv's own words go to the
// detail only.
#include <QString>

// For one of libmpv's error codes (mpv_error).
QString FailureText(int mpvError);
// A read of the movie broke off for good after it had opened.
QString BrokenReadText();
// The Player was told not to use the network.
QString NoNetworkText();
// The countdown of a movie held back till its start time, for the seconds left.
QString CountdownText(qint64 msLeft);
