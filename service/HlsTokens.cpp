/*
 * Gives each stream address of a video ID a short token and turns tokens back into their entries;
 * one mutex guards both directions.
 */
#include "HlsTokens.h"

std::string HlsTokens::Mint(const std::string &id, const Entry &entry) {
    const std::string address = std::to_string(entry.generation) + " " + entry.url;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_ids.size() >= kMaxIds && !m_ids.count(id)) m_ids.clear();
    Table &t = m_ids[id];
    // The same URL in the same generation gets its earlier token back; a new generation makes a
    // new address.
    if (const auto it = t.byAddress.find(address); it != t.byAddress.end()) return it->second;
    // A full table drops its oldest token from both maps, which keeps them in step with order.
    if (t.order.size() >= kMaxPerId) {
        const auto old = t.byToken.find(t.order.front());
        t.byAddress.erase(std::to_string(old->second.generation) + " " + old->second.url);
        t.byToken.erase(old);
        t.order.pop_front();
    }
    const std::string token = std::to_string(++m_next);
    t.byToken.emplace(token, entry);
    t.byAddress.emplace(address, token);
    t.order.push_back(token);
    return token;
}

std::optional<HlsTokens::Entry> HlsTokens::Find(const std::string &id, const std::string &token) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto table = m_ids.find(id);
    if (table == m_ids.end()) return std::nullopt;
    const auto it = table->second.byToken.find(token);
    if (it == table->second.byToken.end()) return std::nullopt;
    return it->second;
}
