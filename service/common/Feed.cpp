/*
 * Builds the Atom entry as one string, passing the ID and title through XmlEscape, and offers
 * percent-encoding for text put into URLs.
 */
#include "common/Feed.h"

std::string XmlEscape(const std::string &text) {
    std::string out;
    for (char c : text) {
        // Works on the input one character at a time, so the & of an entity just written is not
        // escaped again.
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\'': out += "&apos;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string PercentEncode(const std::string &text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned, or a UTF-8 byte such as 0xC3 could be negative and index hex out of bounds; here
    // it gives %C3.
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string FeedEntry(const std::string &id, const std::string &title) {
    return "<?xml version='1.0' encoding='UTF-8'?>\n"
           "<entry xmlns='http://www.w3.org/2005/Atom'>"
           "<id>http://127.0.0.1/feeds/api/videos/" + XmlEscape(id) + "</id>"
           "<title type='text'>" + XmlEscape(title) + "</title>"
           "<content type='application/x-shockwave-flash' src='/v/" + XmlEscape(id) + "'/>"
           "</entry>\n";
}
