#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test on a virtual X display (a skipped test
# fails the run: scripts/ctest-xvfb.sh); then the same
# tests built with AddressSanitizer and UndefinedBehaviorSanitizer (scripts/test-sanitize.sh),
# then a short run of every fuzz target (scripts/fuzz.sh; FUZZ_SECONDS each, default 10).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
bash scripts/ctest-xvfb.sh build -j2
echo "== normal suite done after ${SECONDS}s; sanitizers (build-asan/)"
bash scripts/test-sanitize.sh
echo "== sanitizer suite done after ${SECONDS}s; fuzz smoke (build-fuzz/)"
bash scripts/fuzz.sh "${FUZZ_SECONDS:-10}"
