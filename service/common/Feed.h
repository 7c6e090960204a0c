#pragma once
// The feed entry both modes answer, and the text escapes it and the bridge need.
#include <string>

inline constexpr char kFeedType[] = "application/atom+xml; charset=UTF-8";

std::string XmlEscape(const std::string &text);

// Every byte outside A-Z a-z 0-9 - _ . ~ as %XX, so the result adds no parameter, path or host.
std::string PercentEncode(const std::string &text);

// The UTF-8 Atom entry of one video; the ID and the title are escaped here.
std::string FeedEntry(const std::string &id, const std::string &title);
