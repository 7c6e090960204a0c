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
build/zembrin-service --port 0 --catalog "$root/demo" >"$log" 2>&1 &
service_pid=$!
trap 'kill "$service_pid" 2>/dev/null || true; wait "$service_pid" 2>/dev/null || true' EXIT
# The service prints its port as its first line.
port=""
for _ in $(seq 100); do
  port="$(head -n 1 "$log" 2>/dev/null || true)"
  [[ "$port" =~ ^[0-9]+$ ]] && break
  port=""
  kill -0 "$service_pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$port" ] || { echo "the local video service did not start (see $log)" >&2; exit 1; }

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
