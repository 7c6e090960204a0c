/*
 * Makes sure that whatever is answered as a caption is WebVTT: AnswerCaption passes on text that
 * LooksLikeWebVtt accepts and hands the rest to AnswerNoCaption, which builds an empty track.
 */
#include "common/Captions.h"

#include <string_view>

void OfferCaptions(const std::vector<CaptionEntry> &entries, httplib::Response &res) {
    if (!entries.empty()) res.set_header(wire::kCaptionsHeader, wire::EncodeCaptions(entries));
}

bool LooksLikeWebVtt(const std::string &text) {
    std::string_view t(text);
    if (t.substr(0, 3) == "\xEF\xBB\xBF") t.remove_prefix(3);
    if (t.substr(0, 6) != "WEBVTT") return false;
    // A longer word is refused: "WEBVTT" alone or "WEBVTT x" passes, "WEBVTTX" does not.
    return t.size() == 6 || t[6] == ' ' || t[6] == '\t' || t[6] == '\n' || t[6] == '\r';
}

void AnswerCaption(const std::string &text, httplib::Response &res) {
    if (!LooksLikeWebVtt(text)) return AnswerNoCaption("the caption is not WebVTT", res);
    res.status = 200;
    res.set_content(text, "text/vtt; charset=utf-8");
}

void AnswerNoCaption(const std::string &why, httplib::Response &res) {
    std::string note = why;
    // Line ends go too, since a blank line would close the NOTE block.
    for (char &c : note)
        if (c == '\n' || c == '\r' || c == '-') c = ' ';  // "-->" would end the comment
    res.status = 200;
    res.set_content("WEBVTT\n\nNOTE " + note + "\n", "text/vtt; charset=utf-8");
}
