#!/usr/bin/env bash
# Installs what is needed, builds, and runs Zembrin against the local video service: with the
# demo catalog, or with --live bridged to the live video service through yt-dlp. The program,
# its two INI files and the service's log live in portable/.
#   bash scripts/run.sh [--live] [--resolver /path/to/yt-dlp] [zembrin's arguments]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
live=0
if [ "${1:-}" = --live ]; then live=1; shift; fi
bash scripts/deps.sh
bash scripts/build.sh

mkdir -p portable
cp build/zembrin build/zembrin-service build/zembrin-launcher build/zembrin-update-resolver portable/
launch=(portable/zembrin-launcher --log "$root/portable/service.log")
if [ "$live" = 1 ]; then
  echo "Bridged to the live video service through yt-dlp: type the ID of a video that plays in a browser."
else
  bash scripts/make-demo.sh "$root/demo"
  launch+=(--catalog "$root/demo")
  echo "Demo video IDs: $(cd demo && ls *.title 2>/dev/null | sed 's/\.title$//' | tr '\n' ' ')"
fi

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "${launch[@]}" "$@"
else
  echo "No display found: running Zembrin on a virtual X display (Xvfb)."
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "${launch[@]}" "$@"
fi
