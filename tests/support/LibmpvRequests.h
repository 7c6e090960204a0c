#pragma once
// libmpv's own wait for the requests handed to it (mpv_wait_async_requests), which leaves their
// replies unread: what libmpv has of a movie the engine handed it, asked at once.
#include <dlfcn.h>
#include <mpv/client.h>

#include "player/MovieEngine.h"

// Returns once libmpv has done what the engine handed it; false when libmpv is not loaded.
inline bool WaitForLibmpvRequests(MovieEngine &e) {
    void *lib = dlopen("libmpv.so.2", RTLD_NOW | RTLD_NOLOAD);
    if (!lib) return false;
    const auto wait = reinterpret_cast<decltype(&::mpv_wait_async_requests)>(dlsym(lib, "mpv_wait_async_requests"));
    if (wait) wait(e.Handle());
    dlclose(lib);
    return wait != nullptr;
}
