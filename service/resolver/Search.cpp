/*
 * Answers a search with a list of videos, from a map of recent answers or by running the resolver.
 * Find looks the words up under the mutex, and on a miss run builds the command line, hands it to
 * RunResolver, parses what was printed and logs the outcome. A successful answer is then stored
 * under the words alone, without the browser. The resolver runs with the mutex released, so a slow
 * search does not hold up the others.
 */
#include "resolver/Search.h"

#include <nlohmann/json.hpp>

#include "common/Feed.h"
#include "common/Log.h"
#include "resolver/ResolverCommand.h"
#include "resolver/ResolverRun.h"

namespace {
constexpr size_t kOutputCap = size_t(4) << 20;  // twenty flat entries are some tens of KiB
constexpr char kPrefix[] = "ytsearch20:";

// Missing fields and values of another type both become an empty string, so one odd entry cannot
// make the parse throw.
std::string text(const nlohmann::json &object, const char *key) {
    const auto v = object.find(key);
    return v != object.end() && v->is_string() ? v->get<std::string>() : std::string();
}

bool plainUrl(const std::string &url) {
    for (unsigned char c : url)
        if (c <= 0x20 || c >= 0x7F) return false;
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

// The smallest picture the entry names with a plain address (the list shows it small).
std::string smallestThumbnail(const nlohmann::json &entry) {
    std::string best;
    double bestWidth = 0;
    if (const auto t = entry.find("thumbnails"); t != entry.end() && t->is_array()) {
        for (const auto &pic : *t) {
            if (!pic.is_object() || !plainUrl(text(pic, "url"))) continue;
            const auto w = pic.find("width");
            const double width = w != pic.end() && w->is_number() ? w->get<double>() : 0;
            // A picture without a width counts as 0: it is taken when nothing else is held, and
            // gives way to the first one with a known width. Widths of none, 720 and 360 end at
            // 360; of two equal widths the first stays.
            if (best.empty() || (width > 0 && (bestWidth <= 0 || width < bestWidth))) {
                best = text(pic, "url");
                bestWidth = width;
            }
        }
    }
    return best;
}
}  // namespace

Search::Search(std::string path, std::vector<std::string> options, const Stop &stop, WarmResolver *warm)
    : m_path(std::move(path)), m_options(std::move(options)), m_stop(stop), m_warm(warm) {}

std::vector<std::string> Search::Arguments(const std::string &words, const std::string &signIn) const {
    std::vector<std::string> argv{m_path, "--ignore-config"};
    argv.insert(argv.end(), m_options.begin(), m_options.end());
    const std::vector<std::string> session = SignInOptions(signIn);
    argv.insert(argv.end(), session.begin(), session.end());
    // The "--" must stay after the options and the sign-in arguments, since what follows it is no
    // longer read as an option.
    argv.insert(argv.end(), {"--flat-playlist", "-J", "--", kPrefix + words});
    return argv;
}

Searched Search::FromJson(const std::string &out) {
    Searched s;
    const auto info = nlohmann::json::parse(out, nullptr, false);
    if (info.is_discarded() || !info.is_object()) {
        s.status = 502;
        s.reason = "the resolver printed no search JSON";
        return s;
    }
    s.status = 200;
    const auto entries = info.find("entries");
    // An object without a list of entries is a search that found nothing: status 200 and an empty
    // list.
    if (entries == info.end() || !entries->is_array()) return s;
    for (const auto &e : *entries) {
        // Counted on the results kept, so entries skipped for their ID take no place.
        if (s.found.size() >= SearchAnswer::kMaxResults) break;
        if (!e.is_object() || !SearchAnswer::PlayableId(text(e, "id"))) continue;
        Found f{text(e, "id"), text(e, "title"), text(e, "channel"), -1, smallestThumbnail(e)};
        if (f.channel.empty()) f.channel = text(e, "uploader");
        if (const auto d = e.find("duration"); d != e.end() && d->is_number()) {
            const double seconds = d->get<double>();
            // The range is checked before the cast, which is undefined for a double too large for
            // the integer. 212.7 becomes 212; a negative or huge length leaves -1, the mark for
            // unknown.
            if (seconds >= 0 && seconds < 1e9) f.duration = static_cast<long long>(seconds);
        }
        s.found.push_back(std::move(f));
    }
    return s;
}

Searched Search::run(const std::string &words, const std::string &signIn) const {
    const ResolverRun run = RunResolver(Arguments(words, signIn), kOutputCap, m_warm, m_stop);
    Searched s;
    if (run.Printed()) {
        s = FromJson(run.process.out);
    } else {
        s.status = run.failure.status;
        s.reason = run.failure.reason;
        s.problem = run.failure.problem;
    }
    // The browser is logged when SignInOptions accepts it, so other text passed as signIn does not
    // reach the log.
    const std::string signedIn = SignInOptions(signIn).empty() ? "" : " signin=" + signIn;
    LogLine(run.LogText("SEARCH " + PercentEncode(words), s.status, s.reason, " results=" + std::to_string(s.found.size()),
                        signedIn));
    return s;
}

Searched Search::Find(const std::string &words, const std::string &signIn) {
    // Taken before the run, so an answer's age counts from the start of its search: after a run of
    // 20 s it is served for 9 min 40 s more.
    const auto now = std::chrono::steady_clock::now();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (const auto it = m_kept.find(words); it != m_kept.end() && now - it->second.first < kKeep)
            return it->second.second;
    }
    // A kept answer serves every browser alike: the results are the same videos.
    Searched s = run(words, signIn);
    // Only answers are kept: a failure may be over by the next search.
    if (s.status == 200) {
        // Two searches for the same words may both miss and both run; the later one to finish
        // replaces the entry.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_kept.size() >= kMaxKept) {
            for (auto it = m_kept.begin(); it != m_kept.end();)
                it = now - it->second.first >= kKeep ? m_kept.erase(it) : std::next(it);
            // With 256 entries all still fresh, the whole map is dropped, which keeps its size
            // bounded without tracking use.
            if (m_kept.size() >= kMaxKept) m_kept.clear();
        }
        m_kept[words] = {now, s};
    }
    return s;
}
