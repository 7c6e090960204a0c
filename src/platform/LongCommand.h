#pragma once
// A command that waits on slow work (a network request) without freezing the windows: the
// work runs in the background (Background.h) while the UI thread waits in an event loop of its
// own, so the windows repaint, the picture keeps playing and Esc still reaches the main window;
// the wait cursor shows meanwhile.
//
// The command holds a LongCommand for its whole length. While one lives, Running() is true
// and the windows ignore every other command that would start slow work or change what the
// running one works on; they are dropped, never queued. Nested objects count as one.
#include <functional>

class LongCommand {
public:
    LongCommand();  // from now on Running(); an Abandon from before no longer counts
    ~LongCommand();
    LongCommand(const LongCommand &) = delete;
    LongCommand &operator=(const LongCommand &) = delete;

    // Runs work on the background pool and returns once it has returned. The work must not
    // touch widgets, and should watch Abandoned() to end early.
    static void Wait(const std::function<void()> &work);

    static bool Running();
    // The program is closing: the running command is to end at once, quietly (no further
    // request, no message box), and so is every background job (StopFlag::StopAll).
    // Abandoned() stays true until the command ends. Does nothing when no command runs.
    static void Abandon();
    // Safe from any thread.
    static bool Abandoned();
};
