#pragma once
// A list of the live service read through the resolver's flat read in one run over the whole
// list (yt-dlp's --flat-playlist --lazy-playlist -j -I 1:CUT, one JSON line per entry as the
// service's pages come), with a resolve's error classes; a page is answered as soon as its
// entries have come, later ones from what the run printed, kept kKeep. The run streams through
// a warm worker (WarmResolver) when one is free, else runs the resolver once.
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/ListAnswer.h"
#include "common/Stop.h"
#include "resolver/WarmResolver.h"

struct ListRead {
    int status = 0;                  // 200, or the status to answer
    long long total = 0;             // the list's entries as far as known: past the page while it came full
    int read = 0;                    // entries of the list this page covered, kept or not
    std::vector<ListEntry> entries;  // playable IDs only, in the list's order
    std::string reason;              // why not 200
    std::string problem;             // the class the program explains (Problem.h); may be empty
};

class FlatList {
public:
    static constexpr std::chrono::minutes kKeep{10};
    static constexpr size_t kMaxKept = 64;    // runs kept at most
    static constexpr int kMaxEntries = 5000;  // nothing past this is read
    static constexpr int kMixEntries = 50;    // a mix has no end: its first ones only

    // path and options as a resolve has them (Resolver's); watchUrl the watch page's template
    // ({id}), whose origin the list's address is built on.
    // warm: the bridge's warm workers, a run streamed through one when one is free.
    FlatList(std::string path, std::string watchUrl, std::vector<std::string> options, const Stop &stop,
             WarmResolver *warm = nullptr);
    ~FlatList();  // waits for the runs under way (they end when the service stops)
    FlatList(const FlatList &) = delete;
    FlatList &operator=(const FlatList &) = delete;

    // A mix: RD and the video it grew from, read from that video's watch page.
    static bool IsMix(const std::string &listId);
    // The list's address, from the checked list ID alone.
    std::string Url(const std::string &listId) const;
    // The resolver's whole command line for entries first to last (from 1) of the list, its
    // path first; the address alone after "--".
    std::vector<std::string> Arguments(const std::string &listId, int first, int last,
                                       const std::string &signIn = {}) const;
    // A page of a valid list ID, from a run kept or under way that reaches it, else from a new
    // run from the page's start to the cut. Logs a LIST line when a run ends.
    ListRead Read(const std::string &listId, const ListPage &page, const std::string &signIn = {});

    // One line of the resolver's flat JSON: false when it is no entry; else *playable says
    // whether it names an 11-character ID (entry filled, its reason read from what the service
    // shows in place of a video it withholds), *count the list's count when the line tells it.
    static bool FromLine(const std::string &line, ListEntry *entry, bool *playable, long long *count);
    // The time a run up to entry last may take: a resolve's, and a second for each page.
    static std::chrono::milliseconds LimitFor(int last);

private:
    struct Run;
    void run(const std::shared_ptr<Run> &r, const std::string &listId, const std::string &signIn);
    static ListRead pageOf(const Run &r, int start, int last);

    const std::string m_path;
    const std::string m_watchUrl;
    const std::vector<std::string> m_options;
    const Stop &m_stop;
    WarmResolver *const m_warm;
    std::mutex m_mutex;
    std::condition_variable m_came;
    std::map<std::string, std::vector<std::shared_ptr<Run>>> m_runs;  // by list and sign-in
    std::vector<std::pair<std::shared_ptr<Run>, std::thread>> m_threads;
};
