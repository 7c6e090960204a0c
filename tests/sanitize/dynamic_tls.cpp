// Threads that each touch the thread-local block of a library opened at run time (as libmpv,
// Qt's plugins and the GL driver are), then the process ends with them alive, as a test does.
// The sanitizer runtime of GCC 12 (and LLVM up to 16) takes such a block for one with a
// glibc 2.19 header whenever the allocator happens to place it 16 bytes into a page, records a
// range read from the allocator's own chunk header, and LeakSanitizer's tracer dies scanning
// it: "Tracer caught signal 11". Run under the sanitizer suite's options, this must end 0.
#include <dlfcn.h>

#include <barrier>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

int main(int argc, char **argv) {
    if (argc < 2) return 2;
    void *library = dlopen(argv[1], RTLD_NOW);
    if (!library) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    auto touch = reinterpret_cast<void *(*)()>(dlsym(library, "touchThreadBlock"));
    if (!touch) return 2;
    constexpr int kThreads = 200;  // the bad placement comes once in a few hundred blocks at worst
    std::barrier<> started(kThreads + 1), ending(kThreads + 1);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&] {
            touch();
            started.arrive_and_wait();
            ending.arrive_and_wait();
        });
    started.arrive_and_wait();
    for (auto &t : threads) t.detach();
    std::exit(0);  // the leak check runs with every thread alive
}
