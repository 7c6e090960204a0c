// Linked into every test program and the program itself in the sanitizer build (see
// tests/CMakeLists.txt and CMakeLists.txt); never into the normal build.
//
// Mesa unloads its software GL driver at exit, before LeakSanitizer looks. What the driver
// still holds then shows as leaks in an "unknown module", which no suppression can name
// and which would hide a real leak among them. Opened once more here and never unloaded,
// the driver stays mapped and its memory stays reachable from its own globals.
#include <dlfcn.h>

#include <initializer_list>

namespace {
const bool kDriverKept = [] {
    for (const char *path : {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
                             "/usr/lib/aarch64-linux-gnu/dri/swrast_dri.so", "/usr/lib/dri/swrast_dri.so"})
        if (dlopen(path, RTLD_LAZY | RTLD_NODELETE)) return true;
    return false;
}();
}  // namespace
