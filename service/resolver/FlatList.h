#pragma once
// A list of the live service read through the resolver's flat read, a page at a time (yt-dlp's
// --flat-playlist -J -I START:END), through the warm resolver when one is free, with a
// resolve's limits and error classes. Pages read are kept kKeep.
#include <chrono>
#include <map>
#include <mutex>
#include <string>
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
    static constexpr size_t kMaxKept = 256;  // pages kept at most
    static constexpr int kMaxEntries = 5000;  // nothing past this is read
    static constexpr int kMixEntries = 50;    // a mix has no end: its first ones only

    // path and options as a resolve has them (Resolver's); watchUrl the watch page's template
    // ({id}), whose origin the list's address is built on.
    FlatList(std::string path, std::string watchUrl, std::vector<std::string> options, const Stop &stop,
             WarmResolver *warm);

    // A mix: RD and the video it grew from, read from that video's watch page.
    static bool IsMix(const std::string &listId);
    // The list's address, from the checked list ID alone.
    std::string Url(const std::string &listId) const;
    // The resolver's whole command line for entries first to last (from 1) of the list, its
    // path first; the address alone after "--".
    std::vector<std::string> Arguments(const std::string &listId, int first, int last,
                                       const std::string &signIn = {}) const;
    // A page of a valid list ID; a kept page when one is fresh. Logs a LIST line when it runs
    // the resolver.
    ListRead Read(const std::string &listId, const ListPage &page, const std::string &signIn = {});

    // The resolver's flat JSON of entries first.. of a page of asked: entries without a
    // playable ID left out (yet counted in read), the reasons read from what the service
    // shows in place of an entry it withholds.
    static ListRead FromJson(const std::string &json, int first, int asked);

private:
    ListRead run(const std::string &listId, int first, int last, const std::string &signIn) const;

    const std::string m_path;
    const std::string m_watchUrl;
    const std::vector<std::string> m_options;
    const Stop &m_stop;
    WarmResolver *const m_warm;
    std::mutex m_mutex;
    std::map<std::string, std::pair<std::chrono::steady_clock::time_point, ListRead>> m_kept;
};
