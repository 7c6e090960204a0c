#include "resolver/WarmResolver.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <unistd.h>

#include "resolver/WarmResolverSource.h"

namespace {
constexpr std::chrono::seconds kStartLimit{60};  // importing yt_dlp on a loaded machine
constexpr int kMaxFailedStarts = 3;

std::string baseName(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Resident size in bytes from /proc, 0 when unknown.
size_t residentBytes(int pid) {
    // If the process is gone the file does not open, the loop body never runs and the result is 0.
    // Run() then sees a size below any non-zero limit, so an unknown size does not retire a
    // worker.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    // The kernel gives the figure in kB after the six characters of "VmRSS:", so "VmRSS: 2048 kB"
    // becomes 2097152 bytes.
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return size_t(std::strtoull(line.c_str() + 6, nullptr, 10)) * 1024;
    return 0;
}
}  // namespace

// Process and use count travel together: whoever holds the unique_ptr is the only one talking to
// that interpreter.
struct WarmResolver::Worker {
    explicit Worker(const std::vector<std::string> &argv) : process(argv) {}
    PipedProcess process;
    int uses = 0;
};

std::string WarmResolver::Interpreter(const std::string &resolverPath) {
    std::ifstream file(resolverPath, std::ios::binary);
    // Only the first 64 KiB are looked at, so a yt_dlp mention further down does not count. A
    // shorter file sets the stream's fail bit, but gcount() still tells how much arrived.
    std::string text(64 * 1024, '\0');
    file.read(text.data(), std::streamsize(text.size()));
    text.resize(size_t(file.gcount()));
    if (text.rfind("#!", 0) != 0) return {};
    // The shebang's words: "#!/usr/bin/python3", "#! /venv/bin/python", "#!/usr/bin/env python3".
    std::vector<std::string> words;
    // For "#!/usr/bin/python3" the newline is at 18, which leaves 16 characters after the "#!".
    // With no newline, npos - 2 is still a huge count and substr takes the rest.
    const std::string first = text.substr(2, text.find('\n') - 2);
    size_t at = 0;
    while ((at = first.find_first_not_of(" \t\r", at)) != std::string::npos) {
        const size_t end = first.find_first_of(" \t\r", at);
        words.push_back(first.substr(at, end == std::string::npos ? std::string::npos : end - at));
        // After the last word this is npos; the next search from there finds nothing and ends the
        // loop.
        at = end;
    }
    std::string interpreter = words.empty() ? std::string() : words[0];
    // env's options are skipped and the first other word is looked up: "#!/usr/bin/env -S python3
    // -u" looks up python3.
    if (baseName(interpreter) == "env") {
        interpreter.clear();
        for (size_t i = 1; i < words.size() && interpreter.empty(); ++i)
            if (words[i][0] != '-') interpreter = FindProgram(words[i]);
    }
    // A Python resolver that is yt-dlp itself, not some other program written in Python.
    if (baseName(interpreter).rfind("python", 0) != 0 || text.find("yt_dlp") == std::string::npos) return {};
    return access(interpreter.c_str(), X_OK) == 0 ? interpreter : std::string();
}

WarmResolver::WarmResolver(std::string interpreter, std::string resolverPath, Limits limits, const Stop &stop)
    : m_interpreter(std::move(interpreter)), m_resolver(std::move(resolverPath)), m_limits(limits), m_stop(stop) {
    // Set before the thread exists, so no lock is needed. The stop object is held by reference and
    // must outlive this one.
    m_disabled = m_interpreter.empty();
    if (!m_disabled) m_starter = std::thread([this] { starter(); });
}

WarmResolver::~WarmResolver() {
    {
        // Although m_ending is atomic, it is set under the mutex: otherwise the starter could test
        // it, find it false and go to sleep just after the notify, and the join would hang.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ending = true;
    }
    m_wake.notify_all();
    // The join comes before the clear because the starter may still push a worker it has just
    // started. The clear takes no lock, so no Run() may be under way by now.
    if (m_starter.joinable()) m_starter.join();
    m_free.clear();
}

// Call without m_mutex held: it waits up to kStartLimit and locks the mutex itself to disable warm
// running. A null return means no usable worker.
std::unique_ptr<WarmResolver::Worker> WarmResolver::start() {
    // With -c the source is the program, and the resolver's path reaches it as sys.argv[1].
    auto w = std::make_unique<Worker>(std::vector<std::string>{m_interpreter, "-c", kWarmResolverSource, m_resolver});
    if (!w->process.Started()) {
        std::fprintf(stderr, "zembrin-service: cannot start the warm resolver: %s\n", w->process.StartError().c_str());
        return nullptr;
    }
    std::string line;
    const auto read = w->process.ReadLine(&line, std::chrono::steady_clock::now() + kStartLimit, 1 << 20, m_stop, m_ending);
    // Told not to throw, the parser turns an empty or broken line into a discarded value, which
    // fails is_object() below.
    const auto ready = nlohmann::json::parse(line, nullptr, false);
    if (read == PipedProcess::Read::Line && ready.is_object() && ready.value("ready", false) == true) return w;
    if (read == PipedProcess::Read::Line && ready.is_object() && ready.contains("ready")) {
        // yt_dlp does not import: no use trying again.
        std::fprintf(stderr, "zembrin-service: the resolver cannot be kept warm (%s); it runs once per resolve\n",
                     ready.value("error", std::string()).c_str());
        std::lock_guard<std::mutex> lock(m_mutex);
        m_disabled = true;
    }
    return nullptr;
}

void WarmResolver::starter() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (true) {
        m_wake.wait(lock, [this] { return m_ending || (!m_disabled && m_alive < m_wanted); });
        if (m_ending) return;
        // Counted before the lock is dropped, so a Run() that comes during the start sees this
        // worker in m_alive. A failed start takes the count back.
        ++m_alive;
        // A start can take many seconds; holding the lock would block each Run() for that long.
        lock.unlock();
        auto worker = start();
        lock.lock();
        if (!worker) {
            --m_alive;
            // start() may have disabled warm running already and said why; then the failure is not
            // counted and no second message is printed.
            if (!m_disabled && ++m_failedStarts >= kMaxFailedStarts) {
                m_disabled = true;
                std::fprintf(stderr, "zembrin-service: the warm resolver failed to start %d times; the resolver "
                                     "runs once per resolve\n", kMaxFailedStarts);
            }
            // Pauses a second between attempts. The predicate looks at m_ending alone, so a notify
            // from Run() or retire() does not cut the pause short, but the destructor does.
            m_wake.wait_for(lock, std::chrono::seconds(1), [this] { return bool(m_ending); });
            continue;
        }
        // Only failures in a row count towards kMaxFailedStarts.
        m_failedStarts = 0;
        m_free.push_back(std::move(worker));
    }
}

// The process goes before the count drops, so the starter does not launch a replacement beside a
// worker still being killed. The caller must not hold m_mutex, which is not recursive.
void WarmResolver::retire(std::unique_ptr<Worker> worker) {
    worker.reset();  // killed with its group
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_alive;
    }
    m_wake.notify_all();
}

std::optional<ProcessResult> WarmResolver::Run(const std::vector<std::string> &args, std::chrono::milliseconds limit,
                                               size_t outputCap, const std::function<void(std::string &out)> &onOut) {
    std::unique_ptr<Worker> w;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_disabled || m_ending) return std::nullopt;
        if (m_free.empty()) {
            // Busy or still starting: this resolve runs the resolver itself; the next may find one more.
            m_wanted = std::max(m_wanted, std::min(m_limits.workers, m_alive + 1));
            m_wake.notify_all();
            return std::nullopt;
        }
        // The free ones stand in the order they were last used. A streamed run holds its worker
        // a long while: it takes the one least recently used, and the one warmest from the
        // resolves before stays for those that come meanwhile (a list's first entry).
        const auto pick = onOut ? m_free.begin() : m_free.end() - 1;
        w = std::move(*pick);
        m_free.erase(pick);
        if (onOut && m_free.empty()) {
            // A streamed run holds its worker a long while (a list's pages), and what it reads
            // is resolved meanwhile: one more is started for that.
            m_wanted = std::max(m_wanted, std::min(m_limits.workers, m_alive + 1));
            m_wake.notify_all();
        }
    }
    nlohmann::json request{{"argv", args}};
    if (onOut) request["stream"] = true;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    ProcessResult result;
    bool healthy = false;
    std::string streamed;  // lines come and not yet taken by onOut
    size_t came = 0;       // all the lines' bytes, for the cap
    if (!w->process.Write(request.dump() + "\n")) {
        if (onOut) {  // it died between runs: nothing seen yet, so the caller may run it afresh
            retire(std::move(w));
            return std::nullopt;
        }
        result.ending = ProcessResult::Ending::Exited;  // it died between resolves: as if it printed nothing
        result.exitCode = 0;
    } else {
        std::string line;
        while (true) {
            // Escapes may grow the text up to six times on its way through JSON.
            const auto read = w->process.ReadLine(&line, deadline, 6 * outputCap + 4096, m_stop, m_ending);
            if (read == PipedProcess::Read::Line && onOut) {
                const auto streamedLine = nlohmann::json::parse(line, nullptr, false);
                if (streamedLine.is_object() && streamedLine.size() == 1 && streamedLine.contains("line") &&
                    streamedLine["line"].is_string()) {
                    const auto &text = streamedLine["line"].get_ref<const std::string &>();
                    came += text.size() + 1;
                    if (came > outputCap) {  // a flood: killed as a cold run would be
                        result.ending = ProcessResult::Ending::TooMuchOutput;
                        break;
                    }
                    streamed += text;
                    streamed += '\n';
                    onOut(streamed);
                    continue;
                }
            }
            switch (read) {
            case PipedProcess::Read::TimedOut: result.ending = ProcessResult::Ending::TimedOut; break;
            case PipedProcess::Read::Stopped: result.ending = ProcessResult::Ending::Stopped; break;
            case PipedProcess::Read::TooLong: result.ending = ProcessResult::Ending::TooMuchOutput; break;
            case PipedProcess::Read::Ended:
                if (onOut && came == 0) {  // died before its first line: as if it had not been asked
                    retire(std::move(w));
                    return std::nullopt;
                }
                result = w->process.Ending();
                break;
            case PipedProcess::Read::Line: {
                const auto answer = nlohmann::json::parse(line, nullptr, false);
                result.ending = ProcessResult::Ending::Exited;
                if (answer.is_object() && answer.value("code", nlohmann::json()).is_number_integer() &&
                    answer.value("out", nlohmann::json()).is_string() && answer.value("err", nlohmann::json()).is_string()) {
                    result.exitCode = answer["code"].get<int>();
                    result.out = answer["out"].get<std::string>();
                    result.err = answer["err"].get<std::string>();
                    healthy = true;
                    if (came + result.out.size() > outputCap || result.err.size() > outputCap) {
                        result.ending = ProcessResult::Ending::TooMuchOutput;
                        healthy = false;
                    }
                } else {
                    result.exitCode = 0;
                    result.out = line.substr(0, outputCap);  // not the JSON expected
                }
                break;
            }
            }
            break;
        }
    }
    if (onOut) result.out.insert(0, streamed);  // what onOut left, before what came unended
    if (healthy && ++w->uses < m_limits.uses && residentBytes(w->process.Pid()) < m_limits.memoryBytes) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_ending) {
            m_free.push_back(std::move(w));
            return result;
        }
    }
    retire(std::move(w));
    return result;
}
