#!/usr/bin/env bash
# Zembrin's own resolver, for real: zembrin-update-resolver builds it with pip from a
# package index of this test's own (wheels of a stand-in yt-dlp and deno, reached through pip's
# own settings, nothing past 127.0.0.1); a failed update keeps the working one; the launcher
# picks --resolver / ZEMBRIN_RESOLVER, then Zembrin's own, then the system's; the bridge passes
# the JavaScript runtime only to a release that takes it; a menu start without a working or
# current resolver shows the offer and the program runs.
set -uo pipefail
root="$1"; exe="$2"; service="$3"; build="$4"
scratch="$(mktemp -d)"
server_pid=""
trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
[ -n "${DISPLAY:-}" ] || fail "no X display"
index="$root/tests/desktop/resolver_index.py"
export no_proxy=127.0.0.1 NO_PROXY=127.0.0.1 ZEMBRIN_NO_AUDIO=1 QT_QPA_PLATFORM=xcb
# pip sees only this test's index, keeps no cache and asks nothing else.
export PIP_CONFIG_FILE=/dev/null PIP_NO_CACHE_DIR=1 PIP_DISABLE_PIP_VERSION_CHECK=1 PIP_RETRIES=0 PIP_TIMEOUT=30
export PIP_NO_INDEX=1 PIP_FIND_LINKS="$scratch/no-wheels"
unset PIP_INDEX_URL PIP_EXTRA_INDEX_URL ZEMBRIN_RESOLVER
mkdir -p "$scratch/no-wheels"
export XDG_DATA_HOME="$scratch/data" XDG_CACHE_HOME="$scratch/cache" XDG_STATE_HOME="$scratch/state"
export ZEMBRIN_TEST_RESOLVER_ARGS="$scratch/resolver-args"
own="$XDG_DATA_HOME/zembrin/resolver"

# The program's folder, on PATH as an installed one would be; a PATH without any yt-dlp.
app="$scratch/app"
mkdir -p "$app" "$scratch/nobin" "$scratch/sys"
cp "$exe" "$app/zembrin" && cp "$service" "$app/zembrin-service"
cp "$build/zembrin-launcher" "$build/zembrin-update-resolver" "$app/"
for f in /usr/bin/* /bin/*; do
  name="$(basename "$f")"
  [ "$name" = yt-dlp ] || [ -e "$scratch/nobin/$name" ] || ln -s "$f" "$scratch/nobin/$name"
done
bare_path="$app:$scratch/nobin"
sys_path="$app:$scratch/sys:$scratch/nobin"
system_resolver() {  # a system yt-dlp answering this version
  printf '#!/bin/sh\n[ "$1" = --version ] && { echo %s; exit 0; }\necho "{\\"title\\": \\"t\\", \\"url\\": \\"http://127.0.0.1:9/v\\"}"\n' "$1" >"$scratch/sys/yt-dlp"
  chmod +x "$scratch/sys/yt-dlp"
}
installed() { "$own/current/bin/yt-dlp" --version 2>/dev/null; }
envs() { find "$own" -maxdepth 1 -name 'env-*' | wc -l; }
update() { PATH="$bare_path" zembrin-update-resolver 2>>"$scratch/update.err"; }

# Runs the launcher as the menu does, closing the program at once; its stderr and service log kept.
launch() {
  local name="$1"; shift
  env ZEMBRIN_CLOSE_AT_START=1 "$@" zembrin-launcher --log "$scratch/$name.log" 2>"$scratch/$name.err" ||
    fail "$name: the launcher failed: $(cat "$scratch/$name.err")"
  echo "ok: $name ($SECONDS s)"
}
names() {  # the service's first line names this resolver and version
  grep -q "bridge to .* through $2 $3 " "$scratch/$1.log" || fail "$1: the bridge does not use $2 $3: $(head -3 "$scratch/$1.log")"
}

# The arguments a bridge on the given resolver passes it for a resolve.
resolve_args() {
  local log="$scratch/bridge.log" port=""
  : >"$ZEMBRIN_TEST_RESOLVER_ARGS"
  "$service" --port 0 --bridge --resolver "$1" --watch-url 'http://127.0.0.1:9/watch?v={id}' >"$log" 2>&1 &
  local pid=$!
  for _ in $(seq 600); do
    port="$(grep -m 1 -x -E '[0-9]+' "$log")" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$port" ] || fail "the bridge on $1 did not start: $(cat "$log")"
  curl -s --noproxy '*' "http://127.0.0.1:$port/feeds/api/videos/abc" | grep -q "Stand-in abc\|<title>t</title>" ||
    fail "the bridge on $1 did not resolve"
  kill "$pid"; wait "$pid" 2>/dev/null
  grep -- "-J" "$ZEMBRIN_TEST_RESOLVER_ARGS" | tail -n 1
}

# A start shown on screen: the offer's window appears beside the program's, which then closes.
offer_shown() {
  local name="$1"; shift
  env "$@" zembrin-launcher --log "$scratch/$name.log" 2>"$scratch/$name.err" &
  local pid=$! found=""
  for _ in $(seq 1200); do
    found="$(xdotool search --name 'yt-dlp の準備' 2>/dev/null)" && [ -n "$found" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$found" ] || { kill "$pid" 2>/dev/null; fail "$name: no offer on screen: $(cat "$scratch/$name.err")"; }
  kill -TERM "$pid"
  wait "$pid" || fail "$name: the program ended with $?"
  [ -f "$app/Zembrin.ini" ] || fail "$name: the program did not run"
  rm -f "$app/Zembrin.ini"
  echo "ok: $name ($SECONDS s)"
}

# No index at all: nothing is installed, the system's resolver stays in use and says nothing.
update && fail "an update without an index succeeded"
[ -e "$own/current" ] && fail "an update without an index left an environment"
system_resolver "$(date +%Y.%m.%d)"
launch system-fresh PATH="$sys_path"
names system-fresh "$scratch/sys/yt-dlp" "$(date +%Y.%m.%d)"
grep -q "resolver problem" "$scratch/system-fresh.err" && fail "a current system resolver was called a problem"

# A menu start with no resolver at all, then one with a stale system resolver: the offer.
offer_shown no-resolver PATH="$bare_path"
grep -q "resolver problem: missing" "$scratch/no-resolver.err" || fail "no-resolver: not told as missing"
system_resolver 2023.03.04
offer_shown system-stale PATH="$sys_path"
names system-stale "$scratch/sys/yt-dlp" 2023.03.04
# Stale from 60 days old on: a day either side of the edge, on one clock.
for days in 59 60; do
  version="$(TZ=UTC date -d "$days days ago" +%Y.%m.%d)"
  system_resolver "$version"
  launch "system-$days-days" PATH="$sys_path" TZ=UTC
  stale=0
  grep -q "resolver problem: stale:$version" "$scratch/system-$days-days.err" && stale=1
  [ "$stale" = $((days >= 60)) ] || fail "a system resolver $days days old: stale=$stale"
done
system_resolver 2023.03.04

# First install, then the order of choice.
python3 "$index" wheels "$scratch/w1" 2025.01.01
PIP_FIND_LINKS="$scratch/w1" update || fail "the first install failed: $(cat "$scratch/update.err")"
[ "$(installed)" = 2025.01.01 ] || fail "the first install runs $(installed)"
launch own-first PATH="$sys_path"
names own-first "$own/current/bin/yt-dlp" 2025.01.01
launch variable-first PATH="$sys_path" ZEMBRIN_RESOLVER="$scratch/sys/yt-dlp"
names variable-first "$scratch/sys/yt-dlp" 2023.03.04
# The bridge keeps the resolver's cache and gives no runtime to a release that takes none.
args="$(resolve_args "$own/current/bin/yt-dlp")"
[[ "$args" == *"--cache-dir $XDG_CACHE_HOME/zembrin/resolver "* ]] || fail "no cache folder in: $args"
[[ "$args" == *"--no-cache-dir"* || "$args" == *"--js-runtimes"* ]] && fail "wrong options for 2025.01.01: $args"

# An update to a newer release: switched in, the old environment gone, the runtime passed.
python3 "$index" wheels "$scratch/w2" 2025.11.12
PIP_FIND_LINKS="$scratch/w2" update || fail "the update failed: $(cat "$scratch/update.err")"
[ "$(installed)" = 2025.11.12 ] && [ "$(envs)" = 1 ] || fail "after the update: $(installed), $(envs) environments"
args="$(resolve_args "$own/current/bin/yt-dlp")"
[[ "$args" == *"--js-runtimes deno:$own/current/bin/deno "* ]] || fail "no runtime for 2025.11.12: $args"
# Nothing new: the environment in use stays as it is, not built again. Asked as the program's
# offer asks, through the launcher.
before="$(readlink "$own/current")"
PIP_FIND_LINKS="$scratch/w2" PATH="$bare_path" zembrin-launcher --update-resolver 2>>"$scratch/update.err" ||
  fail "an update with nothing new failed"
[ "$(installed)" = 2025.11.12 ] || fail "an update with nothing new changed it"
[ "$(readlink "$own/current")" = "$before" ] && [ "$(envs)" = 1 ] || fail "an update with nothing new built it again"
tail -n 1 "$scratch/update.err" | grep -q "up to date" || fail "an update with nothing new did not say so"

# Two updates at once: the second finds the first under way and leaves it be; the first ends well.
python3 "$index" wheels "$scratch/w7" 2025.12.01
python3 "$index" serve "$scratch/w7" "$scratch/port7" --hold "$scratch/go" &
server_pid=$!
for _ in $(seq 600); do [ -s "$scratch/port7" ] && break; sleep 0.1; done
[ -s "$scratch/port7" ] || fail "the test's index did not start"
(unset PIP_NO_INDEX PIP_FIND_LINKS; PIP_INDEX_URL="http://127.0.0.1:$(cat "$scratch/port7")/simple/" update) &
first=$!
for _ in $(seq 1200); do [ -e "$scratch/go.asked" ] && break; sleep 0.1; done
[ -e "$scratch/go.asked" ] || fail "the first update never asked for its download"
update && fail "a second update at once succeeded"
grep -q "another update of the resolver is under way" "$scratch/update.err" ||
  fail "the second update did not say the first is under way: $(tail -n 3 "$scratch/update.err")"
touch "$scratch/go"
wait "$first" || fail "the first update failed beside a second: $(tail -n 5 "$scratch/update.err")"
kill "$server_pid"; server_pid=""
[ "$(installed)" = 2025.12.01 ] && [ "$(envs)" = 1 ] || fail "after two updates at once: $(installed), $(envs) environments"
echo "ok: two updates at once"

# Updates that fail keep the working one: an index that vanishes mid-download, a broken wheel,
# a resolver that does not run.
python3 "$index" wheels "$scratch/w3" 2099.1.1
python3 "$index" serve "$scratch/w3" "$scratch/port" &
server_pid=$!
for _ in $(seq 600); do [ -s "$scratch/port" ] && break; sleep 0.1; done
[ -s "$scratch/port" ] || fail "the test's index did not start"
(unset PIP_NO_INDEX PIP_FIND_LINKS; PIP_INDEX_URL="http://127.0.0.1:$(cat "$scratch/port")/simple/" update) &&
  fail "an update cut off halfway succeeded"
kill "$server_pid"; server_pid=""
python3 "$index" wheels "$scratch/w4" 2099.2.2 --broken-wheel
PIP_FIND_LINKS="$scratch/w4" update && fail "an update from a broken wheel succeeded"
python3 "$index" wheels "$scratch/w5" 2099.3.3 --broken-resolver
PIP_FIND_LINKS="$scratch/w5" update && fail "an update whose resolver does not run succeeded"
grep -q "does not run" "$scratch/update.err" || fail "the log does not say the new resolver does not run"
[ "$(installed)" = 2025.12.01 ] && [ "$(envs)" = 1 ] || fail "after failed updates: $(installed), $(envs) environments"
echo "ok: failed updates keep the working one"

# Kept current in the background, once a day: a failure is logged and waits for the next day.
touch -d '2 days ago' "$own/checked"
launch daily-fails PATH="$sys_path"
for _ in $(seq 1800); do grep -q "tried again tomorrow" "$XDG_STATE_HOME/zembrin/resolver-update.log" 2>/dev/null && break; sleep 0.1; done
grep -q "tried again tomorrow" "$XDG_STATE_HOME/zembrin/resolver-update.log" || fail "a failed daily update was not logged"
# Once a day: checked 23 hours ago waits, 25 hours ago updates.
touch -d '23 hours ago' "$own/checked"
launch daily-waits PATH="$sys_path" PIP_FIND_LINKS="$scratch/w1"
grep -q "updating yt-dlp in the background" "$scratch/daily-waits.err" && fail "updated twice in a day"
touch -d '25 hours ago' "$own/checked"
python3 "$index" wheels "$scratch/w6" 2026.01.01
before="$(readlink "$own/current")"
launch daily PATH="$sys_path" PIP_FIND_LINKS="$scratch/w6"
grep -q "updating yt-dlp in the background" "$scratch/daily.err" || fail "no daily update started"
# The switch is a new link; asking the resolver itself on every turn would load a busy machine more.
for _ in $(seq 6000); do [ "$(readlink "$own/current")" != "$before" ] && break; sleep 0.1; done
[ "$(installed)" = 2026.01.01 ] || fail "the daily update did not install 2026.01.01: $(tail -5 "$XDG_STATE_HOME/zembrin/resolver-update.log")"
echo "resolver checked"
