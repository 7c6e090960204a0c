#pragma once
// Where the video service and the maker's page live. The service origins can be
// overridden with ZEMBRIN_FEED_ORIGIN and ZEMBRIN_PLAYER_ORIGIN (scheme and host[:port]).
#include <QString>

QString FeedOrigin();
QString PlayerOrigin();
QString MakerPageUrl();
