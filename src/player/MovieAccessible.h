#pragma once
// The movie control as a screen reader meets it: a video ("動画") whose description says
// what it is doing (no video, loading, playing, paused, or why it cannot play), and the
// picture quality where there is one to choose.
class CShockwaveflash1;
class MovieEngine;
class QString;

// Installs the interface once per process; the Player calls it before it makes the control.
void InstallMovieAccessibility();
// The spoken state of a control.
QString MovieStateText(const CShockwaveflash1 &movie);
// The quality part of it ("、画質 720p"), empty where there is nothing to choose.
QString QualityStateText(const MovieEngine &e);
