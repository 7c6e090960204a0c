#pragma once
#include <QString>

// The bare video ID in what the user typed; empty when the text is not accepted.
// - Text holding "http://", or not exactly 11 units long and holding "https://": the 11 units
//   after the first "v=" anywhere (fewer when the text ends sooner).
// - Any other text exactly 11 units long: the whole text.
// - Failing those, a short link after "http://" or "https://": youtu.be/<ID>, or
//   /shorts/<ID>, /live/<ID>, /embed/<ID> on any host, the ID exactly 11 units and ended by
//   the text's end, a blank, '?', '&', '#' or '/' (what follows is ignored).
QString ExtractVideoId(QString input);
