#pragma once
// Captions as both modes offer them: the movie route's HEAD lists the tracks in one header
// ("ja:made,en:auto,ja:tran": language and kind, in the order the program numbers them), and
// track n is served at the movie's own address with zembrin-caption=<n> added, always WebVTT.
#include <httplib.h>

#include <string>
#include <vector>

#include "wire/Wire.h"

using wire::CaptionEntry;
using wire::ValidLanguage;

inline constexpr size_t kMaxCaptionBytes = size_t(4) << 20;
// Languages taken from one list; the rest of a longer list is left out.
inline constexpr size_t kMaxCaptionLanguages = 200;

// The HEAD names the tracks (nothing when there are none).
void OfferCaptions(const std::vector<CaptionEntry> &entries, httplib::Response &res);
// Starts as a WebVTT file must: an optional byte-order mark, "WEBVTT", then a blank or a line end.
// Nothing else reaches the player as a caption: it would sniff another format (ASS) and style it.
bool LooksLikeWebVtt(const std::string &text);
// Answers text as the caption, or none when it is not WebVTT.
void AnswerCaption(const std::string &text, httplib::Response &res);
// A caption that cannot be had is answered as one without cues, the reason in a NOTE (a WebVTT
// comment, never shown): the player takes a failed read of a track for a broken movie, and a
// caption must never end the movie.
void AnswerNoCaption(const std::string &why, httplib::Response &res);
