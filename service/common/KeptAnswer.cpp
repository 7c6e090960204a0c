/*
 * Builds the compact JSON listing of kept videos from entries the caller has collected, in the
 * caller's order.
 */
#include "common/KeptAnswer.h"

#include <nlohmann/json.hpp>

std::string KeptAnswer::Json(const std::vector<KeptEntry> &videos, long long free) {
    nlohmann::json list = nlohmann::json::array();
    long long total = 0;
    for (const KeptEntry &v : videos) {
        // Counts every entry whatever its state, so a damaged or unfinished keep adds to the total
        // as well.
        total += v.bytes;
        list.push_back({{"id", v.id}, {"title", v.title}, {"duration", v.duration}, {"bytes", v.bytes},
                        {"kept", v.keptAt}, {"height", v.height}, {"state", v.state}, {"percent", v.percent},
                        {"reason", v.reason}});
    }
    // A title written by hand may not be UTF-8: replaced, never an answer that fails.
    return nlohmann::json{{"videos", list}, {"total", total}, {"free", free}}.dump(-1, ' ', false,
                                                                                 nlohmann::json::error_handler_t::replace);
}
