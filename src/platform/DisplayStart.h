#pragma once
// Qt ends the process with an abort, after several lines of its own and of the display
// libraries, when its platform cannot reach a display. This runs the construction of the
// application object so that such a start ends with one line of the caller's instead.
#include <QByteArray>
#include <functional>

// Runs construct (which makes the QApplication) with standard error held back. When Qt gives
// up on its platform, what was held is dropped, failureLine (a newline is added) goes to
// standard error and the process exits with status 1. Otherwise what was held follows on
// standard error, as it was written.
void ConstructOrExitWithoutDisplay(const std::function<void()> &construct, const QByteArray &failureLine);
