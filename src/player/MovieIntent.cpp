/*
 * Carries out one intent as a call on the engine, or two when the volume bar moves, reading the
 * intent's number as a flag, an amount, an index or a direction as its kind needs.
 */
#include "player/MovieIntent.h"

#include "player/MovieEngine.h"

void Act(MovieEngine &e, const MovieIntent &i) {
    switch (i.kind) {
    case MovieIntent::TogglePause: return e.TogglePause();
    case MovieIntent::SetPaused: return e.SetPaused(i.value != 0);
    case MovieIntent::SeekBy: return e.SeekBy(i.value);
    case MovieIntent::SeekTo: return e.SeekTo(i.value, i.exact);
    case MovieIntent::SeekToFraction: return e.SeekToFraction(i.value);
    case MovieIntent::StepVolume: return e.StepVolume(i.value);
    case MovieIntent::SetVolume:
        e.SetVolume(i.value);
        // Moving the volume bar means to hear it.
        if (e.State().mute) e.SetMute(false);
        return;
    case MovieIntent::ToggleMute: return e.ToggleMute();
    case MovieIntent::SetLooping: return e.SetLooping(i.value != 0);
    // Only the sign counts: 0.25 and 3 both go one step up, and 0 goes down.
    case MovieIntent::StepSpeed: return e.StepSpeed(i.value > 0 ? 1 : -1);
    case MovieIntent::SetSpeed: e.SetSpeed(i.value); return;
    case MovieIntent::ToggleCaption: return e.ToggleCaption();
    // The cast drops the fraction, so -1.0 stays -1, which turns captions off.
    case MovieIntent::ChooseCaption: return e.ChooseCaption(int(i.value));
    case MovieIntent::SetQuality: return e.SetQuality(int(i.value));
    case MovieIntent::Step: return e.Step(i.value > 0 ? 1 : -1);
    }
}
