#pragma once
// A search of the live service through the resolver's flat search (ytsearch20:, no video
// resolved one by one), through the warm resolver when one is free, with the limits and the
// error classes of a resolve. Answers are kept kKeep per words.
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "common/SearchAnswer.h"
#include "common/Stop.h"
#include "resolver/WarmResolver.h"

struct Searched {
    int status = 0;             // 200, or the status to answer
    std::vector<Found> found;   // in the resolver's order; thumbnail: the host's address
    std::string reason;         // why not 200
    std::string problem;        // the class the program explains (Problem.h); may be empty
};

class Search {
public:
    static constexpr std::chrono::minutes kKeep{10};
    static constexpr size_t kMaxKept = 256;  // queries kept at most

    // path and options as a resolve has them (Resolver's).
    Search(std::string path, std::vector<std::string> options, const Stop &stop, WarmResolver *warm);

    // The resolver's whole command line for words, its path first: our own prefix and the words
    // as one argument after "--", so nothing typed becomes an option or another address.
    // signIn: the browser whose session the resolver reads (SignInOptions), empty for none.
    std::vector<std::string> Arguments(const std::string &words, const std::string &signIn = {}) const;
    // words as SearchAnswer::CleanWords left them; a kept answer when one is fresh. Logs a
    // SEARCH line when it runs the resolver.
    Searched Find(const std::string &words, const std::string &signIn = {});

    // The resolver's flat-search JSON: entries without a playable ID are left out.
    static Searched FromJson(const std::string &json);

private:
    Searched run(const std::string &words, const std::string &signIn) const;

    const std::string m_path;
    const std::vector<std::string> m_options;
    const Stop &m_stop;
    WarmResolver *const m_warm;
    std::mutex m_mutex;
    std::map<std::string, std::pair<std::chrono::steady_clock::time_point, Searched>> m_kept;
};
