/*
 * Reads which page of a list a request wants and writes that page as compact JSON; an unreadable
 * number gives no page rather than a default.
 */
#include "common/ListAnswer.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "wire/Wire.h"

std::optional<ListPage> ListAnswer::ReadPage(const httplib::Request &req) {
    ListPage page{1, wire::kMaxListPage};
    if (req.has_param(wire::kListStartParam)) {
        const auto start = wire::ReadCount(req.get_param_value(wire::kListStartParam));
        if (!start) return std::nullopt;
        page.start = *start;
    }
    if (req.has_param(wire::kListCountParam)) {
        const auto count = wire::ReadCount(req.get_param_value(wire::kListCountParam));
        if (!count) return std::nullopt;
        page.count = std::min(*count, wire::kMaxListPage);
    }
    return page;
}

std::string ListAnswer::Json(long long total, const std::vector<ListEntry> &entries, int read) {
    nlohmann::json list = nlohmann::json::array();
    for (const ListEntry &e : entries)
        list.push_back({{"id", e.id}, {"title", e.title}, {"duration", e.duration}, {"reason", e.reason}});
    // Entries left out still count as covered: if 100 were read and 97 are listed, read must be
    // 100, or the next page would repeat some. A negative read falls back to the number listed.
    const long long covered = read < 0 ? (long long)entries.size() : read;
    return nlohmann::json{{"total", total}, {"entries", list}, {"read", covered}}.dump(-1, ' ', false,
                                                                    nlohmann::json::error_handler_t::replace);
}
