#pragma once
// What the viewer asks of the movie through the Player's controls, keys and menu. Those only
// say what is wanted; Act, the one place that knows the engine's commands, carries it out.
class MovieEngine;

struct MovieIntent {
    enum Kind {
        TogglePause,
        SetPaused,       // value: 1 paused, 0 playing
        SeekBy,          // value: seconds, back when negative
        SeekTo,          // value: seconds; exact: where it lands, else the nearest key frame
        SeekToFraction,  // value: 0..1 of the movie
        StepVolume,      // value: by this much
        SetVolume,       // value: 0..100, and the sound on again
        ToggleMute,
        SetLooping,      // value: 1 on, 0 off
        StepSpeed,       // value: a step up (> 0) or down
        SetSpeed,        // value: the speed
        ToggleCaption,
        ChooseCaption,   // value: the track's index, -1 for オフ
        SetQuality,      // value: the picture's lines at most, 0 for 自動
        Step,            // value: the next movie (> 0) or the one before (次へ / 前へ)
    };
    Kind kind;
    double value = 0;
    bool exact = true;
};

void Act(MovieEngine &engine, const MovieIntent &intent);
