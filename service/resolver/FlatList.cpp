#include "resolver/FlatList.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "common/Feed.h"
#include "common/Log.h"
#include "common/SearchAnswer.h"
#include "resolver/ResolverCommand.h"
#include "resolver/ResolverRun.h"
#include "wire/Wire.h"

namespace {
constexpr size_t kOutputCap = size_t(8) << 20;  // a hundred flat entries are some hundreds of KiB

std::string text(const nlohmann::json &object, const char *key) {
    const auto v = object.find(key);
    return v != object.end() && v->is_string() ? v->get<std::string>() : std::string();
}

// What the service shows in a list in place of a video it withholds: a title of its own, or
// the entry's availability.
std::string reasonOf(const nlohmann::json &entry) {
    const std::string title = text(entry, "title");
    if (title == "[Private video]") return "private";
    if (title == "[Deleted video]") return "deleted";
    if (title == "[Unavailable video]") return "unavailable";
    const std::string availability = text(entry, "availability");
    if (availability == "private") return "private";
    if (availability == "premium_only" || availability == "subscriber_only") return "unavailable";
    return {};
}
}  // namespace

FlatList::FlatList(std::string path, std::string watchUrl, std::vector<std::string> options, const Stop &stop,
                   WarmResolver *warm)
    : m_path(std::move(path)), m_watchUrl(std::move(watchUrl)), m_options(std::move(options)), m_stop(stop),
      m_warm(warm) {}

bool FlatList::IsMix(const std::string &listId) {
    // RDCLAK5uy_ lists are albums, read as any playlist.
    return listId.rfind("RD", 0) == 0 && listId.rfind("RDCLAK", 0) != 0 && listId.size() >= 13;
}

std::string FlatList::Url(const std::string &listId) const {
    if (IsMix(listId)) {
        // A mix has no page of its own: it is the watch page of the video it grew from.
        std::string url = m_watchUrl;
        url.replace(url.find("{id}"), 4, listId.substr(listId.size() - 11));
        return wire::WithParam(url, "list", listId);
    }
    const size_t scheme = m_watchUrl.find("://");
    const size_t path = m_watchUrl.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    return m_watchUrl.substr(0, path) + "/playlist?list=" + listId;
}

std::vector<std::string> FlatList::Arguments(const std::string &listId, int first, int last,
                                             const std::string &signIn) const {
    std::vector<std::string> argv{m_path, "--ignore-config"};
    argv.insert(argv.end(), m_options.begin(), m_options.end());
    const std::vector<std::string> session = SignInOptions(signIn);
    argv.insert(argv.end(), session.begin(), session.end());
    argv.insert(argv.end(), {"--flat-playlist", "-J", "-I", std::to_string(first) + ":" + std::to_string(last), "--",
                             Url(listId)});
    return argv;
}

ListRead FlatList::FromJson(const std::string &out, int first, int asked) {
    ListRead r;
    const auto info = nlohmann::json::parse(out, nullptr, false);
    if (info.is_discarded() || !info.is_object()) {
        r.status = 502;
        r.reason = "the resolver printed no list JSON";
        return r;
    }
    r.status = 200;
    if (const auto entries = info.find("entries"); entries != info.end() && entries->is_array()) {
        for (const auto &e : *entries) {
            if (r.read >= asked) break;
            ++r.read;
            if (!e.is_object() || !SearchAnswer::PlayableId(text(e, "id"))) continue;
            ListEntry entry{text(e, "id"), text(e, "title"), -1, reasonOf(e)};
            if (!entry.reason.empty()) entry.title.clear();  // the service's stand-in, not a title
            if (const auto d = e.find("duration"); d != e.end() && d->is_number()) {
                const double seconds = d->get<double>();
                if (seconds >= 0 && seconds < 1e9) entry.duration = static_cast<long long>(seconds);
            }
            r.entries.push_back(std::move(entry));
        }
    }
    // As far as read, and one more while pages come full: the count is not told for a mix, and
    // the service's count leaves out the withheld entries it lists all the same.
    r.total = (long long)(first - 1) + r.read + (r.read == asked ? 1 : 0);
    const auto count = info.find("playlist_count");
    if (count != info.end() && count->is_number_integer()) r.total = std::max(r.total, count->get<long long>());
    return r;
}

ListRead FlatList::run(const std::string &listId, int first, int last, const std::string &signIn) const {
    const ResolverRun run = RunResolver(Arguments(listId, first, last, signIn), kOutputCap, m_warm, m_stop);
    ListRead r;
    if (run.Printed()) {
        r = FromJson(run.process.out, first, last - first + 1);
    } else {
        r.status = run.failure.status;
        r.reason = run.failure.reason;
        r.problem = run.failure.problem;
    }
    const std::string signedIn = SignInOptions(signIn).empty() ? "" : " signin=" + signIn;
    LogLine(run.LogText("LIST " + PercentEncode(listId), r.status, r.reason,
                        " items=" + std::to_string(first) + ":" + std::to_string(last) +
                            " entries=" + std::to_string(r.entries.size()),
                        signedIn));
    return r;
}

ListRead FlatList::Read(const std::string &listId, const ListPage &page, const std::string &signIn) {
    const int bound = IsMix(listId) ? kMixEntries : kMaxEntries;
    if (page.start > bound) {
        ListRead none;
        none.status = 200;
        none.total = bound;
        return none;
    }
    const int last = std::min(page.start + page.count - 1, bound);
    const std::string key = listId + "\n" + std::to_string(page.start) + ":" + std::to_string(last) + "\n" + signIn;
    const auto now = std::chrono::steady_clock::now();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (const auto it = m_kept.find(key); it != m_kept.end() && now - it->second.first < kKeep)
            return it->second.second;
    }
    ListRead r = run(listId, page.start, last, signIn);
    if (r.status != 200) return r;  // a failure may be over by the next try
    r.total = std::min<long long>(r.total, bound);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_kept.size() >= kMaxKept) {
        for (auto it = m_kept.begin(); it != m_kept.end();)
            it = now - it->second.first >= kKeep ? m_kept.erase(it) : std::next(it);
        if (m_kept.size() >= kMaxKept) m_kept.clear();
    }
    m_kept[key] = {now, r};
    return r;
}
