#!/usr/bin/env bash
# Runs one QtTest program as a native Wayland client of a headless weston (GL renderer) of its
# own, through run_qtest.sh (a skip shows as one):
#     under_weston.sh [--except fnA,fnB] PROGRAM
# --except leaves out test functions that need what Wayland leaves to the compositor (window
# activation, and with it the keyboard focus): they run in the X11 suite. No X display is left
# in reach.
set -euo pipefail
except=""
if [ "${1:-}" = "--except" ]; then except="$2"; shift 2; fi
program="$1"
here="$(cd "$(dirname "$0")" && pwd)"
runtime="$(mktemp -d)"  # mode 0700, as Wayland wants its runtime folder
weston_pid=""
cleanup() {
  if [ -n "$weston_pid" ]; then
    kill "$weston_pid" 2>/dev/null || true
    wait "$weston_pid" 2>/dev/null || true
  fi
  rm -rf "$runtime"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR="$runtime"
socket=wayland-test
weston --backend=headless-backend.so --use-gl --width=1280 --height=1024 --idle-time=0 \
  --socket="$socket" --no-config >"$runtime/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 300); do
  [ -S "$runtime/$socket" ] && break
  kill -0 "$weston_pid" 2>/dev/null || break
  sleep 0.1
done
[ -S "$runtime/$socket" ] || { echo "weston did not start:"; cat "$runtime/weston.log"; exit 1; }

unset DISPLAY
export WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland
# Headless weston has no seat; Qt 6.4's Wayland text-input support crashes without one, so the
# tests use the plain compose input method. (Desktops have a seat.)
export QT_IM_MODULE=compose

functions=()
if [ -n "$except" ]; then
  # The program's own list of test functions, less the ones left out.
  while read -r fn; do
    fn="${fn%()}"
    [[ ",$except," == *",$fn,"* ]] || functions+=("$fn")
  done < <("$program" -functions)
fi
bash "$here/../support/run_qtest.sh" "$program" "${functions[@]}"
