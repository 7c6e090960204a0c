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
constexpr size_t kPageOutput = size_t(8) << 20;  // a hundred flat entries are some hundreds of KiB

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

// A run over the list from entry first: what it has printed so far, and how it ended.
struct FlatList::Run {
    int first = 1, last = 1;
    int read = 0;                      // entry lines come, kept or not
    std::vector<std::pair<int, ListEntry>> entries;  // playable ones, with their place in the list
    long long count = -1;              // the list's count, when its lines tell it
    bool done = false;
    ListRead failure;                  // status 0 while it has not failed
    bool failureTold = false;          // its failure answered once; a page asked again runs again
    std::chrono::steady_clock::time_point ended;
};

FlatList::FlatList(std::string path, std::string watchUrl, std::vector<std::string> options, const Stop &stop,
                   WarmResolver *warm)
    : m_path(std::move(path)), m_watchUrl(std::move(watchUrl)), m_options(std::move(options)), m_stop(stop),
      m_warm(warm) {}

FlatList::~FlatList() {
    for (auto &[run, thread] : m_threads) thread.join();
}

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
    // Without --lazy-playlist yt-dlp reads the whole list before it prints its first line.
    argv.insert(argv.end(), {"--flat-playlist", "--lazy-playlist", "-j", "-I",
                             std::to_string(first) + ":" + std::to_string(last), "--", Url(listId)});
    return argv;
}

std::chrono::milliseconds FlatList::LimitFor(int last) {
    // The service gives a list a hundred entries a request, each some hundreds of ms away.
    return ResolverRun::kLimit + std::chrono::seconds((last + 99) / 100);
}

bool FlatList::FromLine(const std::string &line, ListEntry *entry, bool *playable, long long *count) {
    const auto e = nlohmann::json::parse(line, nullptr, false);
    if (e.is_discarded() || !e.is_object()) return false;
    if (const auto c = e.find("playlist_count"); c != e.end() && c->is_number_integer()) *count = c->get<long long>();
    *playable = SearchAnswer::PlayableId(text(e, "id"));
    if (!*playable) return true;
    *entry = ListEntry{text(e, "id"), text(e, "title"), -1, reasonOf(e)};
    if (!entry->reason.empty()) entry->title.clear();  // the service's stand-in, not a title
    if (const auto d = e.find("duration"); d != e.end() && d->is_number()) {
        const double seconds = d->get<double>();
        if (seconds >= 0 && seconds < 1e9) entry->duration = static_cast<long long>(seconds);
    }
    return true;
}

void FlatList::run(const std::shared_ptr<Run> &r, const std::string &listId, const std::string &signIn) {
    auto take = [&](std::string &out, bool all) {
        size_t from = 0;
        std::vector<std::pair<bool, ListEntry>> came;
        long long count = -1;
        for (size_t nl; (nl = out.find('\n', from)) != std::string::npos || (all && from < out.size());) {
            if (nl == std::string::npos) nl = out.size();
            ListEntry entry;
            bool playable = false;
            if (FromLine(out.substr(from, nl - from), &entry, &playable, &count)) came.emplace_back(playable, entry);
            from = nl + 1;
        }
        out.erase(0, std::min(from, out.size()));
        if (came.empty() && count < 0) return;
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto &[playable, entry] : came) {
            if (r->first + r->read > r->last) break;
            if (playable) r->entries.emplace_back(r->first + r->read, std::move(entry));
            ++r->read;
        }
        if (count >= 0) r->count = count;
        m_came.notify_all();
    };
    const int pages = (r->last - r->first + 100) / 100;
    ResolverRun run = RunResolver(Arguments(listId, r->first, r->last, signIn), kPageOutput * size_t(pages), m_warm,
                                  m_stop, LimitFor(r->last), [&](std::string &out) { take(out, false); });
    take(run.process.out, true);  // the last line, or what came before a failure
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!run.Printed()) r->failure = {run.failure.status, 0, 0, {}, run.failure.reason, run.failure.problem};
    r->done = true;
    r->ended = std::chrono::steady_clock::now();
    const int status = run.Printed() ? 200 : r->failure.status;
    const std::string signedIn = SignInOptions(signIn).empty() ? "" : " signin=" + signIn;
    LogLine(run.LogText("LIST " + PercentEncode(listId), status, r->failure.reason,
                        " items=" + std::to_string(r->first) + ":" + std::to_string(r->last) +
                            " entries=" + std::to_string(r->entries.size()),
                        signedIn));
    m_came.notify_all();
}

ListRead FlatList::pageOf(const Run &r, int start, int last) {
    ListRead page;
    page.status = 200;
    const int asked = last - start + 1;
    page.read = std::max(0, std::min(last, r.first + r.read - 1) - start + 1);
    for (const auto &[at, entry] : r.entries)
        if (at >= start && at <= last) page.entries.push_back(entry);
    // As far as read, and one more while pages come full: the count is not told for a mix, and
    // the service's count leaves out the withheld entries it lists all the same.
    page.total = (long long)(start - 1) + page.read + (page.read == asked ? 1 : 0);
    page.total = std::max(page.total, r.count);
    return page;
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
    const std::string key = listId + "\n" + signIn;
    const auto now = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> lock(m_mutex);
    // What reaches the page: a run under way or kept from its start, unless it failed before
    // the page's end and has told that once already.
    std::shared_ptr<Run> r;
    for (const auto &kept : m_runs[key]) {
        if (kept->first > page.start || (kept->done && now - kept->ended >= kKeep)) continue;
        const bool reaches = !kept->done || kept->failure.status == 0 || kept->first + kept->read > last;
        if (reaches || !kept->failureTold) r = kept;
    }
    if (!r) {
        if (m_runs.size() >= kMaxKept) m_runs.clear();  // its waiters hold what they read
        std::vector<std::shared_ptr<Run>> &runs = m_runs[key];
        std::erase_if(runs, [&](const auto &kept) { return kept->done && now - kept->ended >= kKeep; });
        r = std::make_shared<Run>();
        r->first = page.start;
        r->last = bound;
        runs.push_back(r);
        std::erase_if(m_threads, [](auto &t) {
            if (!t.first->done) return false;
            t.second.join();
            return true;
        });
        m_threads.emplace_back(r, std::thread([this, r, listId, signIn] { run(r, listId, signIn); }));
    }
    m_came.wait(lock, [&] { return r->done || r->first + r->read > last; });
    if (r->first + r->read > last || r->failure.status == 0) {
        ListRead answer = pageOf(*r, page.start, last);
        answer.total = std::min<long long>(answer.total, bound);
        return answer;
    }
    r->failureTold = true;
    return r->failure;
}
