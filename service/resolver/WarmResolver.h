#pragma once
// Resolver processes kept running with yt-dlp loaded (warm_resolver.py, run by the resolver's
// own interpreter), so a resolve pays no interpreter start. One is started in the background
// when the bridge starts; a resolve that finds none free runs the resolver once as before and
// asks for one more, up to kMaxWorkers, as does a streamed run that takes the last free one.
// A worker that dies, hangs, answers garbage or floods is killed with its whole process group
// and replaced; so is one past its uses or its memory.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/Process.h"
#include "common/Stop.h"

class WarmResolver {
public:
    static constexpr int kMaxWorkers = 4;  // as many as resolves may run at once
    struct Limits {
        int uses = 200;                     // resolves before a worker is replaced
        size_t memoryBytes = size_t(512) << 20;  // resident size past which it is replaced
        int workers = kMaxWorkers;          // interpreters kept at most, 1..kMaxWorkers
    };

    // The interpreter of a resolver that is a Python script importing yt_dlp (its shebang's
    // python, or a venv's), else empty: such a resolver is run once per resolve.
    static std::string Interpreter(const std::string &resolverPath);

    // interpreter empty: never warm. Starts the first worker in the background.
    WarmResolver(std::string interpreter, std::string resolverPath, Limits limits, const Stop &stop);
    ~WarmResolver();
    WarmResolver(const WarmResolver &) = delete;
    WarmResolver &operator=(const WarmResolver &) = delete;

    // Runs the resolver's arguments (its path left out) in a free worker, as RunProcess would
    // run the resolver; nothing when no worker is free (the caller runs the resolver itself).
    // onOut, when given, sees standard output a whole line at a time as the worker writes it,
    // as RunProcess's; then nothing also when the worker died before its first line (it is
    // replaced, and the caller runs the resolver itself with nothing seen twice).
    std::optional<ProcessResult> Run(const std::vector<std::string> &args, std::chrono::milliseconds limit,
                                     size_t outputCap, const std::function<void(std::string &out)> &onOut = {});

private:
    struct Worker;
    void starter();
    std::unique_ptr<Worker> start();
    void retire(std::unique_ptr<Worker> worker);

    const std::string m_interpreter, m_resolver;
    const Limits m_limits;
    const Stop &m_stop;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<std::unique_ptr<Worker>> m_free;
    int m_alive = 0;   // free, busy or starting
    int m_wanted = 1;  // workers to keep
    int m_failedStarts = 0;
    bool m_disabled = false;
    std::atomic<bool> m_ending{false};
    std::thread m_starter;
};
