// zembrin-service: the local video service. Options.cpp's kUsage says what it does and how.
#include <httplib.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <pthread.h>
#include <string>
#include <thread>

#include "bridge/Bridge.h"
#include "catalog/Catalog.h"
#include "common/ExitStatus.h"
#include "common/HostGuard.h"
#include "common/Log.h"
#include "common/Options.h"
#include "common/RequestLog.h"
#include "resolver/ResolverCheck.h"
#include "resolver/ResolverCommand.h"
#include "catalog/Routes.h"
#include "common/Stop.h"

int main(int argc, char **argv) {
    const auto options = ParseOptions(argc, argv);
    if (!options) return kExitBadOptions;
    if (options->help) {
        PrintUsage(stdout);
        return kExitOk;
    }
    if (options->checkResolver) {
        std::string path;
        ExitStatus problem = kExitOk;
        const auto version = CheckResolver(options->resolver, path, problem);
        if (!version) return problem;
        std::printf("%s\n", version->c_str());
        if (!Stale(*version, std::time(nullptr))) return kExitOk;
        std::fprintf(stderr, "zembrin-service: the resolver %s %s was released %d days ago or more\n", path.c_str(),
                     version->c_str(), kStaleDays);
        return kExitResolverStale;
    }

    // Signals go to one waiting thread, which stops the server from outside any handler.
    // A shell's background job starts with SIGINT ignored; ignored signals never reach sigwait.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    Stop stop;  // outlives the server and everything that watches it
    httplib::Server server;
    server.set_keep_alive_max_count(1);  // one request per connection: stopping never waits on idle ones
    // A paused player stops reading its answer for as long as the pause lasts; httplib's 5 s
    // would close that answer, and the movie would break off once the player reads on.
    server.set_write_timeout(std::chrono::hours(6));
    std::atomic<int> boundPort{-1};
    GuardHost(server, boundPort);
    RequestLog::Add(server);

    std::unique_ptr<Catalog> catalog;
    std::unique_ptr<Answers> catalogAnswers;
    std::unique_ptr<Bridge> bridge;
    if (options->bridge) {
        std::string resolver;
        ExitStatus problem = kExitOk;
        const auto version = CheckResolver(options->resolver, resolver, problem);
        if (!version) return problem;
        const auto resolverOptions = ResolverOptions(*version, FindJsRuntime(resolver), ResolverCacheDir());
        std::string shown;
        for (const auto &o : resolverOptions) shown += " " + o;
        std::fprintf(stderr, "zembrin-service: bridge to %s through %s %s (with%s)\n", options->watchUrl.c_str(),
                     resolver.c_str(), version->c_str(), shown.c_str());
        WarmResolver::Limits warm;
        warm.uses = options->warmUses;
        warm.workers = options->warmWorkers;
        bridge = std::make_unique<Bridge>(resolver, options->watchUrl, resolverOptions, options->maxHeight, stop, warm,
                                          options->storeDir);
        bridge->AddRoutes(server);
        server.new_task_queue = [] { return new httplib::ThreadPool(Bridge::kThreads); };
    } else {
        std::error_code ec;
        if (!std::filesystem::is_directory(options->catalogDir, ec)) {
            std::fprintf(stderr, "zembrin-service: no catalog folder %s\n", options->catalogDir.c_str());
            return kExitNoCatalog;
        }
        catalog = std::make_unique<Catalog>(options->catalogDir);
        catalogAnswers = AddCatalogRoutes(server, *catalog, *options, stop);
    }

    const int port = options->port;
    const int bound = port == 0 ? server.bind_to_any_port("127.0.0.1")
                                : (server.bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0) {
        std::fprintf(stderr, "zembrin-service: cannot listen on 127.0.0.1:%d\n", port);
        return kExitCannotListen;
    }
    boundPort = bound;
    LogLine(std::to_string(bound));
    if (bridge) bridge->ResumeKeeps();

    std::thread waiter([&] {
        int sig = 0;
        sigwait(&signals, &sig);
        stop.Request();
        server.stop();
    });
    const bool ok = server.listen_after_bind();
    if (!stop.Requested()) {  // listening ended by itself: wake the waiter
        stop.Request();
        pthread_kill(waiter.native_handle(), SIGTERM);
    }
    waiter.join();
    return ok ? kExitOk : kExitFailed;
}
