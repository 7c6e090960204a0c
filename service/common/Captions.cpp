#include "common/Captions.h"

#include <cctype>

bool ValidLanguage(const std::string &lang) {
    if (lang.empty() || lang.size() > 35 || !std::isalpha(static_cast<unsigned char>(lang[0]))) return false;
    for (unsigned char c : lang)
        if (!(std::isalnum(c) || c == '-') || c >= 0x80) return false;
    return true;
}

std::string CaptionsHeader(const std::vector<CaptionEntry> &entries) {
    std::string out;
    for (const CaptionEntry &e : entries) {
        if (!out.empty()) out += ',';
        out += e.lang + ':' + e.kind;
    }
    return out;
}

bool AsksForCaption(const httplib::Request &req) { return req.has_param(kCaptionParam); }

std::optional<size_t> CaptionIndex(const httplib::Request &req) {
    const std::string n = req.get_param_value(kCaptionParam);
    if (n.empty() || n.size() > 4) return std::nullopt;
    for (unsigned char c : n)
        if (!std::isdigit(c)) return std::nullopt;
    return size_t(std::stoul(n));
}

bool LooksLikeWebVtt(const std::string &text) {
    std::string_view t(text);
    if (t.substr(0, 3) == "\xEF\xBB\xBF") t.remove_prefix(3);
    if (t.substr(0, 6) != "WEBVTT") return false;
    return t.size() == 6 || t[6] == ' ' || t[6] == '\t' || t[6] == '\n' || t[6] == '\r';
}

void AnswerCaption(const std::string &text, httplib::Response &res) {
    if (!LooksLikeWebVtt(text)) return AnswerNoCaption("the caption is not WebVTT", res);
    res.status = 200;
    res.set_content(text, "text/vtt; charset=utf-8");
}

void AnswerNoCaption(const std::string &why, httplib::Response &res) {
    std::string note = why;
    for (char &c : note)
        if (c == '\n' || c == '\r' || c == '-') c = ' ';  // "-->" would end the comment
    res.status = 200;
    res.set_content("WEBVTT\n\nNOTE " + note + "\n", "text/vtt; charset=utf-8");
}
