/*
 * A depth count lets only the outermost command's start and end reset the stop state.
 */
#include "platform/LongCommand.h"

#include "platform/Background.h"

namespace {
int g_depth = 0;  // UI thread only
}  // namespace

LongCommand::LongCommand() {
    // A nested object skips the reset, so an Abandon already made still holds.
    if (g_depth++ == 0) StopFlag::ResumeAll();
}

LongCommand::~LongCommand() {
    if (--g_depth == 0) StopFlag::ResumeAll();
}

void LongCommand::Wait(const std::function<void()> &work) { Background::WaitLive(Background::Run([&work] { work(); })); }

bool LongCommand::Running() { return g_depth > 0; }

void LongCommand::Abandon() {
    if (g_depth > 0) StopFlag::StopAll();
}

bool LongCommand::Abandoned() { return StopFlag::AllStopped(); }
