#!/usr/bin/env bash
# Builds the benchmarks (Release, build-bench/) and runs them all under one Xvfb display;
# prints one table. Usage: bash bench/run.sh [--quick] [--only history|startup|load|bridge|slow|memory|long|captions|split|splitmemory|start|queue|pieces|seek|search|quality|lists|keep]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# What the bench needs beyond scripts/deps.sh's build set (both are in its list too).
missing=()
for p in libbenchmark-dev mpv yt-dlp xvfb xdotool ffmpeg; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi

cmake -S "$root" -B "$root/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DZEMBRIN_BENCH=ON -DZEMBRIN_TESTS=OFF >&2
ninja -C "$root/build-bench" -j2 zembrin zembrin-service bench_history floor_startup floor_startup_mpv floor_load load_harness search_harness through_harness list_harness >&2

exec xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb \
  python3 "$root/bench/run.py" --build "$root/build-bench" "$@"
