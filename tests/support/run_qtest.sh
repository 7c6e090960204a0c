#!/usr/bin/env bash
# Runs one QtTest program for ctest. QtTest counts a skipped test function as passed; a run that
# passed with skips ends here with 77, which ctest reports as "Skipped" (SKIP_RETURN_CODE), so a
# skip never shows as a pass. A failing run keeps its failure.
set -u
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
"$@" 2>&1 | tee "$log"
rc=${PIPESTATUS[0]}
if [ "$rc" -eq 0 ] && grep -q '^SKIP   : ' "$log"; then
  exit 77
fi
exit "$rc"
