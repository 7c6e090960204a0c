#!/usr/bin/env bash
# Runs the launcher for real, as the desktop entry and an installed package start it: it finds
# the program and the service (beside its real path, through a link, on PATH), starts the
# service, runs the program pointed at it and stops the service once the program has ended.
# Without a resolver it says why and still starts the program, telling it the problem, which it
# tells from the service's exit status.
set -uo pipefail
build="$1"; exe="$2"; service="$3"
launcher="$build/zembrin-launcher"  # the build's copy carries the service's exit statuses
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
[ -n "${DISPLAY:-}" ] || fail "no X display"
# No resolver of Zembrin's own from the user's folders.
export XDG_DATA_HOME="$scratch/data" XDG_CACHE_HOME="$scratch/cache"
export no_proxy=127.0.0.1 NO_PROXY=127.0.0.1 ZEMBRIN_NO_AUDIO=1 ZEMBRIN_CLOSE_AT_START=1 QT_QPA_PLATFORM=xcb

folder() {  # a portable folder: the program, and the service and launcher when asked
  local dir="$scratch/$1"; shift
  mkdir -p "$dir" && cp "$exe" "$dir/zembrin"
  for f in "$@"; do
    case "$f" in
      service) cp "$service" "$dir/zembrin-service" ;;
      launcher) cp "$launcher" "$dir/zembrin-launcher" ;;
    esac
  done
  echo "$dir"
}

# name, the folder the program runs from, the resolver problem told (0: none), then the command line.
check() {
  local name="$1" ran="$2" want="$3"; shift 3
  local state="$scratch/state-$name"
  XDG_STATE_HOME="$state" "$@" 2>"$scratch/$name.err"
  local got=$? log="$state/zembrin/service.log"
  [ "$got" = 0 ] || fail "$name: exit status $got: $(cat "$scratch/$name.err")"
  [ -f "$log" ] || fail "$name: no service log at $log"
  if [ "$want" = 0 ]; then  # the bridge runs (the system's yt-dlp may still be called stale)
    # The port as the launcher tells it.
    local port
    port="$(sed -n 's|^zembrin-launcher: local video service on http://127\.0\.0\.1:\([0-9]*\) .*|\1|p' "$scratch/$name.err")"
    [ -n "$port" ] || fail "$name: the launcher names no port: $(cat "$scratch/$name.err")"
    grep -q -x "$port" "$log" || fail "$name: the service's log does not start with port $port"
    grep -q "bridge to https://www.youtube.com/watch?v={id}" "$log" || fail "$name: the service is not in bridge mode"
    [ -f "$ran/Zembrin.ini" ] || fail "$name: the program did not run from $ran"
    curl -s -o /dev/null --noproxy '*' "http://127.0.0.1:$port/" && fail "$name: the service still answers after the program ended"
  else
    grep -q -- "--resolver" "$scratch/$name.err" || fail "$name: stderr does not say how to point at a resolver"
    grep -q -- "--resolver" "$log" || fail "$name: the log does not say why"
    grep -q "resolver problem: $want" "$scratch/$name.err" || fail "$name: the program is not told: $want"
    [ -f "$ran/Zembrin.ini" ] || fail "$name: the program did not run without the bridge"
  fi
  echo "ok: $name"
}

beside="$(folder beside service launcher)"
check beside "$beside" 0 "$beside/zembrin-launcher"

linked="$(folder linked service launcher)"
mkdir -p "$scratch/bin" && ln -s "$linked/zembrin-launcher" "$scratch/bin/zembrin-launcher"
check "through-a-link" "$linked" 0 "$scratch/bin/zembrin-launcher"

on_path="$(folder on-path service)"
mkdir -p "$scratch/alone" && cp "$launcher" "$scratch/alone/"
check "on-path" "$on_path" 0 env PATH="$on_path:$PATH" "$scratch/alone/zembrin-launcher"

no_resolver="$(folder no-resolver service launcher)"
check "no-resolver-variable" "$no_resolver" missing env ZEMBRIN_RESOLVER="$scratch/none" "$no_resolver/zembrin-launcher"
check "no-resolver-option" "$no_resolver" missing "$no_resolver/zembrin-launcher" --resolver "$scratch/none"
printf '#!/bin/sh\nexit 1\n' >"$scratch/broken" && chmod +x "$scratch/broken"
check "broken-resolver" "$no_resolver" broken "$no_resolver/zembrin-launcher" --resolver "$scratch/broken"
# ZEMBRIN_MAX_HEIGHT reaches the service as its --max-height: a value it refuses is refused there.
bad_height="$(folder bad-height service launcher)"
XDG_STATE_HOME="$scratch/state-bad-height" ZEMBRIN_MAX_HEIGHT=5 "$bad_height/zembrin-launcher" 2>"$scratch/bad-height.err"
height_log="$scratch/state-bad-height/zembrin/service.log"
grep -q -- "--max-height takes" "$height_log" ||
  fail "bad-height: ZEMBRIN_MAX_HEIGHT=5 did not reach the service: $(cat "$height_log" "$scratch/bad-height.err" 2>/dev/null)"
echo "ok: bad-height"
echo "launcher checked"
