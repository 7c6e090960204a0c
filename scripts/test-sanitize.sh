#!/usr/bin/env bash
# Builds Zembrin and its tests with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ and runs every test on a virtual X display. Leaks are reported for our own
# code; what the system libraries leak is listed in tests/lsan.supp.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
cmake -S . -B build-asan -G Ninja -DZEMBRIN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-asan -j2
# With no session bus, libdbus starts one with dbus-launch: it forks from a busy thread and
# the child can hang for good in ASan's allocator before it gets to exec. An address that
# cannot be reached keeps it from trying.
export DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/zembrin-test-bus"
# intercept_tls_get_addr=0: this runtime (GCC 12) guesses a thread-local block of a library
# opened at run time to carry a glibc 2.19 header when it starts 16 bytes into a page, which
# the allocator's own chunk layout makes common; it then records a range read from the chunk
# header, and LeakSanitizer's tracer dies scanning it at exit ("Tracer caught signal 11").
# Without the interception such blocks are not scanned for pointers: anything held only there
# would be reported as leaked, never hidden. tests/sanitize/dynamic_tls.cpp shows the crash.
export ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1:strict_init_order=1:intercept_tls_get_addr=0"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The resolver set-up and the package build spend their time in pip and dpkg, not in our code:
# they run in the plain suite only, so the sanitizer run keeps inside CI's time.
bash scripts/ctest-xvfb.sh build-asan -j2 -E '^desktop\.(resolver|test_package)$'
