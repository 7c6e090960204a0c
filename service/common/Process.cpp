#include "common/Process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {
struct Pipe {
    int fd[2] = {-1, -1};
    bool open() { return pipe2(fd, O_CLOEXEC) == 0; }
    void close(int i) {
        if (fd[i] >= 0) ::close(fd[i]);
        fd[i] = -1;
    }
    ~Pipe() {
        close(0);
        close(1);
    }
};

bool executableFile(const std::string &path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}
}  // namespace

std::string FindProgram(const std::string &program) {
    if (program.empty()) return {};
    if (program.find('/') != std::string::npos) return executableFile(program) ? program : std::string();
    const char *path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        if (dir.empty()) dir = ".";
        const std::string candidate = dir + "/" + program;
        if (executableFile(candidate)) return candidate;
        start = end + 1;
    }
    return {};
}

namespace {
// Its own group, so a kill reaches its children too; the service's blocked and ignored
// signals are not passed on.
void ownGroup(posix_spawnattr_t *attr) {
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int s : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGQUIT}) sigaddset(&defaults, s);
    posix_spawnattr_setpgroup(attr, 0);
    posix_spawnattr_setsigmask(attr, &none);
    posix_spawnattr_setsigdefault(attr, &defaults);
    posix_spawnattr_setflags(attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

// Starts argv in a group of its own with the given standard streams (fd 0, 1, 2; -1 for
// /dev/null) and nothing else of ours open (no listening socket leaks into it). The pid, or -1
// with the reason in *error.
pid_t spawn(const std::vector<std::string> &argv, const int (&streams)[3], std::string *error) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int target = 0; target < 3; ++target) {
        if (streams[target] >= 0) posix_spawn_file_actions_adddup2(&actions, streams[target], target);
        else posix_spawn_file_actions_addopen(&actions, target, "/dev/null", target == 0 ? O_RDONLY : O_WRONLY, 0);
    }
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    ownGroup(&attr);
    std::vector<char *> args;
    for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc == 0) return pid;
    *error = std::strerror(rc);
    return -1;
}
}  // namespace

namespace {
// Kills whatever of pid's group is still there and reaps pid: its wait status.
int killGroup(pid_t pid) {
    int status = 0;
    kill(-pid, SIGKILL);
    waitpid(pid, &status, 0);
    return status;
}

// How a reaped process ended, into result.
void setEnding(int status, ProcessResult &result) {
    if (WIFEXITED(status)) {
        result.ending = ProcessResult::Ending::Exited;
        result.exitCode = WEXITSTATUS(status);
    } else {
        result.ending = ProcessResult::Ending::Signalled;
        result.signal = WTERMSIG(status);
    }
}
}  // namespace

PipedProcess::PipedProcess(const std::vector<std::string> &argv) {
    Pipe in, out;
    if (!in.open() || !out.open()) {
        m_startError = std::strerror(errno);
        return;
    }
    m_pid = spawn(argv, {in.fd[0], out.fd[1], -1}, &m_startError);
    if (m_pid < 0) return;
    m_toChild = in.fd[1];
    m_fromChild = out.fd[0];
    in.fd[1] = out.fd[0] = -1;  // ours now
}

PipedProcess::~PipedProcess() {
    if (m_toChild >= 0) close(m_toChild);
    if (m_fromChild >= 0) close(m_fromChild);
    if (m_pid > 0 && !m_reaped) killGroup(m_pid);  // the whole group: whatever it started too
}

bool PipedProcess::Write(const std::string &text) {
    return m_toChild >= 0 && write(m_toChild, text.data(), text.size()) == ssize_t(text.size());
}

PipedProcess::Read PipedProcess::ReadLine(std::string *line, std::chrono::steady_clock::time_point deadline,
                                          size_t cap, const Stop &stop, const std::atomic<bool> &abandon) {
    while (true) {
        if (const size_t nl = m_pending.find('\n'); nl != std::string::npos) {
            *line = m_pending.substr(0, nl);
            m_pending.erase(0, nl + 1);
            return Read::Line;
        }
        if (m_pending.size() > cap) return Read::TooLong;
        if (stop.Requested() || abandon) return Read::Stopped;
        if (std::chrono::steady_clock::now() >= deadline) return Read::TimedOut;
        if (m_reaped) return Read::Ended;
        pollfd p{m_fromChild, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buffer[65536];
        const ssize_t got = read(m_fromChild, buffer, sizeof buffer);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) {
            m_status = killGroup(m_pid);  // and anything it left behind in its group
            m_reaped = true;
            return Read::Ended;
        }
        m_pending.append(buffer, size_t(got));
    }
}

ProcessResult PipedProcess::Ending() const {
    ProcessResult result;
    if (m_reaped) setEnding(m_status, result);
    return result;
}

ProcessResult RunProcess(const std::vector<std::string> &argv, std::chrono::milliseconds limit, size_t outputCap,
                         const Stop &stop, const std::function<void(std::string &out)> &onOut) {
    ProcessResult result;
    Pipe out, err;
    if (!out.open() || !err.open()) {
        result.startError = std::strerror(errno);
        return result;
    }
    const pid_t pid = spawn(argv, {-1, out.fd[1], err.fd[1]}, &result.startError);
    if (pid < 0) return result;
    out.close(1);
    err.close(1);

    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool exited = false;
    std::string *sinks[2] = {&result.out, &result.err};
    int fds[2] = {out.fd[0], err.fd[0]};
    size_t came[2] = {0, 0};
    // Read both pipes until the program ends; a child it left behind may hold them open, so
    // stop at its exit rather than at the pipes' end.
    while (true) {
        if (!exited) {
            // Seen but not reaped: while it is a zombie its group ID cannot be taken by another.
            siginfo_t info{};
            exited = waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
        }
        pollfd polls[2];
        int n = 0;
        for (int fd : fds)
            if (fd >= 0) polls[n++] = {fd, POLLIN, 0};
        if (n == 0 && exited) break;
        // With both pipes at their end the exit is a moment away: look again soon, or every
        // resolve would pay a whole wait for nothing.
        const int wait = exited ? 0 : n ? 100 : 2;
        const int ready = n ? poll(polls, nfds_t(n), wait) : (usleep(wait * 1000), 0);
        bool gotData = false;
        for (int i = 0; i < n && ready > 0; ++i) {
            if (!(polls[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[65536];
            const ssize_t got = read(polls[i].fd, buffer, sizeof buffer);
            const int which = polls[i].fd == fds[0] ? 0 : 1;
            if (got <= 0) {
                fds[which] = -1;
                continue;
            }
            gotData = true;
            sinks[which]->append(buffer, size_t(got));
            came[which] += size_t(got);
            if (came[which] > outputCap) result.ending = ProcessResult::Ending::TooMuchOutput;
            else if (which == 0 && onOut) onOut(result.out);
        }
        if (exited && !gotData) break;
        if (result.ending == ProcessResult::Ending::TooMuchOutput) break;
        if (stop.Requested()) {
            result.ending = ProcessResult::Ending::Stopped;
            break;
        }
        if (!exited && std::chrono::steady_clock::now() >= deadline) {
            result.ending = ProcessResult::Ending::TimedOut;
            break;
        }
    }
    const int status = killGroup(pid);  // whatever of the group is still there
    for (std::string *s : sinks)
        if (s->size() > outputCap) s->resize(outputCap);
    if (result.ending == ProcessResult::Ending::NotStarted) setEnding(status, result);
    return result;
}
