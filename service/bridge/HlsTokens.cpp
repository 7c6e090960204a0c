/*
 * Keeps a table per ID in which a use-ordered list, a map by token and a map by address describe
 * the same entries and must change together. Mint and Find move the token they touch to the end of
 * the list, so the front is the one to drop when the table is full. Both work under one mutex.
 */
#include "bridge/HlsTokens.h"

#include <algorithm>
#include <cctype>

namespace {
// The extension of the URL's file name ("ts"), empty when it has none worth passing on.
// libavformat's hls demuxer reads only segments whose address ends in a media extension.
std::string extensionOf(const std::string &url, bool playlist) {
    const std::string path = url.substr(0, url.find_first_of("?#"));
    const size_t dot = path.rfind('.');
    std::string ext;
    if (dot != std::string::npos && dot > path.rfind('/')) ext = path.substr(dot + 1);
    // Short and alphanumeric, so the extension can stand in a query string without escaping.
    const bool plain = !ext.empty() && ext.size() <= 6 &&
                       std::all_of(ext.begin(), ext.end(), [](unsigned char c) { return std::isalnum(c); });
    if (!plain) return playlist ? "m3u8" : "";
    for (char &c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// The generation is part of the key, so the same URL named by a later resolve gets a token of its
// own.
std::string addressOf(const HlsTokens::Entry &e) { return std::to_string(e.generation) + " " + e.url; }
}  // namespace

// Splicing moves the node itself, so the iterator kept in the slot stays valid.
void HlsTokens::touch(Table &t, Table::Slot &slot) { t.order.splice(t.order.end(), t.order, slot.place); }

std::string HlsTokens::Mint(const std::string &id, const Entry &entry) {
    const std::string address = addressOf(entry);
    std::lock_guard<std::mutex> lock(m_mutex);
    // A new ID beyond the limit empties the tables of the others too; their tokens then find
    // nothing.
    if (m_ids.size() >= kMaxIds && !m_ids.count(id)) m_ids.clear();
    Table &t = m_ids[id];
    if (const auto it = t.byAddress.find(address); it != t.byAddress.end()) {
        touch(t, t.byToken.at(it->second));
        return it->second;
    }
    if (t.order.size() >= kMaxPerId) {
        const auto old = t.byToken.find(t.order.front());
        // The address key is built from the stored entry, so this must come before the entry is
        // erased.
        t.byAddress.erase(addressOf(old->second.entry));
        t.byToken.erase(old);
        t.order.pop_front();
    }
    const std::string ext = extensionOf(entry.url, entry.playlist);
    // The counter is shared by the IDs and outlives a clearing, so a dropped token's number is not
    // handed out again.
    const std::string token = std::to_string(++m_next) + (ext.empty() ? "" : "." + ext);
    t.order.push_back(token);
    t.byToken.emplace(token, Table::Slot{entry, std::prev(t.order.end())});
    t.byAddress.emplace(address, token);
    return token;
}

std::optional<HlsTokens::Entry> HlsTokens::Find(const std::string &id, const std::string &token) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto table = m_ids.find(id);
    if (table == m_ids.end()) return std::nullopt;
    const auto it = table->second.byToken.find(token);
    if (it == table->second.byToken.end()) return std::nullopt;
    touch(table->second, it->second);
    return it->second.entry;
}
