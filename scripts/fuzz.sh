#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/) with clang into build-fuzz/ and runs each one for a
# bounded time on a copy of its seed corpus: `bash scripts/fuzz.sh [seconds-per-target]`
# (default 10; `bash scripts/fuzz.sh 600` is a long run). A crash or hang leaves its input
# in build-fuzz/findings/<target>/ and fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-10}"
root="$(pwd)"

cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz -j2 >/dev/null

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:symbolize=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The profile target writes and reads files on every run; memory is much faster than disk.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
# The short smoke run that CI makes follows one fixed path, so it is repeatable: a slower
# machine runs a prefix of what a faster one ran. Longer runs explore from a random seed.
seed_arg=()
[ "$seconds" -le 60 ] && seed_arg=(-seed=1)
read -r -a targets <<<"$(tr ';' ' ' <build-fuzz/targets.txt)"
passed=0
failed=0
for target in "${targets[@]}"; do
  work="build-fuzz/work/$target"
  findings="build-fuzz/findings/$target"
  rm -rf "$work"
  mkdir -p "$work" "$findings"
  # New inputs go to the scratch copy, so the seed corpus in the repo stays as it is.
  cp fuzz/corpus/"$target"/* "$work"/
  log="build-fuzz/$target.log"
  if (cd "$findings" && "$root/build-fuzz/fuzz_$target" "${seed_arg[@]}" -max_total_time="$seconds" -timeout=5 \
        -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 "$root/$work" >"$root/$log" 2>&1); then
    echo "fuzz_$target: ok ($(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') runs in ${seconds}s)"
    passed=$((passed + 1))
  else
    echo "fuzz_$target: FAILED, see $log and $findings/"
    grep -E 'ERROR|check failed|runtime error|SUMMARY' "$log" | head -5 || true
    failed=$((failed + 1))
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
