#!/usr/bin/env bash
# Installs what is needed, builds, and runs Zembrin against the bundled local video service
# with the demo catalog. The program and its two INI files live in portable/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/deps.sh
bash scripts/build.sh
bash scripts/make-demo.sh "$root/demo"

mkdir -p portable
cp build/zembrin portable/zembrin

log="$root/portable/service.log"
coproc SERVICE { exec build/zembrin-service --port 0 --catalog "$root/demo" 2>"$log"; }
service_pid=$SERVICE_PID
trap 'kill "$service_pid" 2>/dev/null || true; wait "$service_pid" 2>/dev/null || true' EXIT
read -r port <&"${SERVICE[0]}"
# Keep draining the service's output so it never blocks on a full pipe.
cat <&"${SERVICE[0]}" >>"$log" &

origin="http://127.0.0.1:$port"
export ZEMBRIN_FEED_ORIGIN="$origin" ZEMBRIN_PLAYER_ORIGIN="$origin"
echo "Local video service: $origin (log: portable/service.log)"
echo "Demo video IDs: $(cd demo && ls *.title 2>/dev/null | sed 's/\.title$//' | tr '\n' ' ')"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  portable/zembrin "$@"
else
  echo "No display found: running Zembrin on a virtual X display (Xvfb)."
  xvfb-run -a -s "-screen 0 1280x1024x24" portable/zembrin "$@"
fi
