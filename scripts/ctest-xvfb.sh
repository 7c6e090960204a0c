#!/usr/bin/env bash
# Runs ctest in a build folder on a virtual X display (extra arguments go to ctest). Fails when a
# test failed or was skipped: a skipped test proved nothing. The read-only-folder test, for one,
# runs only as root (CI runs as root).
set -euo pipefail
dir="$1"; shift
cd "$dir"
export QT_QPA_PLATFORM=xcb
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure "$@" | tee "$log"
if grep -q '(Skipped)' "$log"; then
  echo "== skipped, which counts as failed here:" >&2
  grep -h '^SKIP   : ' Testing/Temporary/LastTest*.log >&2 || true
  exit 1
fi
