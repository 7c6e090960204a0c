#pragma once
// Keeps videos in the store: the picture and the sound fetched from the media host under the
// bridge's habits (the start time waited out, closed pieces, a fresh resolve when an address
// expires, HostHealth's pace and failure budget), each into a partial file that is moved into
// place only when it has the length the host stated and opens as a movie. A keep goes on from
// the bytes a partial file holds. At most kWorkers run at once; the rest wait in order, and the
// same ID asked again while it waits or runs is the same keep.
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bridge/HostHealth.h"
#include "bridge/ResolveCache.h"
#include "bridge/Store.h"
#include "common/Stop.h"

class Keeper {
public:
    static constexpr int kWorkers = 2;

    struct State {
        std::string state = "none";  // none, waiting, keeping, kept, full, failed, refused, damaged
        int percent = 0;
        std::string reason;          // why it stopped, when it did
        std::string title;           // once resolved; not in the header
        std::string problem;         // a failed resolve's class (Problem.h), for the program's words
        std::string Header() const;  // "<state> <percent>[ <reason>]"
    };

    Keeper(Store &store, ResolveCache &cache, HostHealth &health, const Stop &stop);
    ~Keeper();
    Keeper(const Keeper &) = delete;
    Keeper &operator=(const Keeper &) = delete;

    // Starts keeping id under cap with caption track `caption` of the resolve besides the ones
    // made by people (-1: none), resolving under the browser signIn's session (empty: none);
    // what it does now.
    State Keep(const std::string &id, int cap, int caption, const std::string &signIn = {});
    State Progress(const std::string &id);
    // Queues again, in the order they were asked, the keeps whose request files the store holds
    // (under way or stopped short when the service last ended); a cap of maxHeight or more is
    // the bridge's own, as at the route.
    void Resume(int maxHeight);
    // The keeps of this run that are under way or stopped before they were whole, by ID.
    std::map<std::string, State> Unfinished();
    // Stops the keep of id, if any (a waiting one never starts; a running one stops at its next
    // step, and what it wrote since goes too), and frees every file of id.
    void Delete(const std::string &id);

private:
    struct Job {
        std::string id;
        int cap = 0;
        int caption = -1;
        std::string signIn;
    };
    enum class Got { Whole, Full, Failed, Stopped };

    void work();
    void keep(const Job &job);
    // Fetches one stream of r into its partial file and moves it into place; why not in why.
    Got fetch(const Job &job, Resolved &r, bool audio, long long &bytes, std::string &why);
    void set(const std::string &id, const std::string &state, const std::string &reason = {},
             const std::string &problem = {});
    bool cancelled(const std::string &id);
    // The picture the resolve names, into the store beside the video; quietly none when it
    // cannot be had.
    void keepPicture(const std::string &id, const std::string &address);
    void setPercent(const std::string &id, long long have, long long total);

    Store &m_store;
    ResolveCache &m_cache;
    HostHealth &m_health;
    const Stop &m_stop;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Job> m_waiting;
    std::map<std::string, State> m_states;
    std::map<std::string, long long> m_doneBytes;  // of streams already whole, for the percent
    std::set<std::string> m_running;    // IDs a worker holds
    std::set<std::string> m_cancelled;  // of those, the ones deleted
    bool m_ending = false;
    std::vector<std::thread> m_workers;
};
