#!/usr/bin/env python3
"""Where a change of queue entry spends its time, held back or not: the queue row's harness
(through_harness, with ZEMBRIN_GAP_STAMPS) run ROUNDS times on a queue of ENTRIES, the held-back
site and the plain one taking turns, and for each change of entry its steps from the program's
stamps, the bridge's request lines and the site's media requests, each stamped as it arrives:

    entry end   the one before reached its end
    > Load      the next one's Load handed its URL to the engine (LoadPhase::Loading)
    > host      the site got the first media request of the next one (through the bridge)
    > open      the engine opened it
    > picture   its first frame (entry end > picture: the row's figure)
    last drawn  its first frame less the last frame drawn before it, the row's figure until
                2027-01-03: a redraw of the old picture while the next one opens

For each, the median of either side, their ratio with a 95 % bootstrap interval and a
Mann-Whitney test; then what the bridge and the site did per change of entry (resolves, HEADs
after the Load, retries, refused requests), which must be the same on both sides.

    xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb \\
        taskset -c C1,C2 python3 bench/queue_steps.py BUILD [ROUNDS [ENTRIES]]
BUILD: a Release build with ZEMBRIN_BENCH=ON (build-bench/ after bench/run.sh)."""
import math
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from fixtures import LOGS, MediaSite, Service, make_catalog, stderr_log
from rows_habits import HOLD_S


class Timed:
    """Each line read from the process, with its CLOCK_MONOTONIC arrival in ns in front."""

    def _read(self):
        for line in self.proc.stdout:
            stamped = f"{time.monotonic_ns()} {line.rstrip()}"
            with self._stamp_lock():
                self._stamped().append(stamped)


class TimedService(Timed, Service):
    def _stamp_lock(self):
        return self.lock

    def _stamped(self):
        return self.lines


class TimedSite(Timed, MediaSite):
    def _stamp_lock(self):
        return self._lock

    def _stamped(self):
        return self._lines

    def bridge(self, build, resolver=None):
        return TimedService(os.path.join(build, "zembrin-service"),
                            ["--bridge", "--watch-url", f"{self.origin}/watch?v={{id}}", "--resolver", self.resolver])


STEPS = ["entry end > Load", "Load > host", "host > open", "open > picture", "entry end > picture",
         "last drawn > picture"]


def changes(harness, bridge, site):
    """Per change of entry: its steps in ns, and what the bridge and site did for the next one."""
    stamps = [(l.split()[1], int(l.split()[2])) for l in harness if l.startswith("STAMP ")]
    media = [int(l.split()[0]) for l in site if " /m/" in l]
    out = []
    for i, (what, ended) in enumerate(stamps):
        if what != "ended":
            continue
        seen, until = {}, float("inf")
        for w, t in stamps[i + 1:]:
            if w == "ended":
                until = t
                break
            seen.setdefault(w, t)
        if "first" not in seen or "loading" not in seen or "open" not in seen:
            continue
        hosts = [t for t in media if ended < t < seen["first"]]
        if not hosts:
            continue
        steps = dict(zip(STEPS, [seen["loading"] - ended, hosts[0] - seen["loading"], seen["open"] - hosts[0],
                                 seen["first"] - seen["open"], seen["first"] - ended, seen["first"] - seen["last"]]))
        # What the bridge and the site did from the Load to the next entry's end.
        later = [l.split(" ", 1)[1] for l in bridge if seen["loading"] < int(l.split()[0]) < until]
        later += ["site-" + l.split()[3] for l in site if " /m/" in l and seen["loading"] < int(l.split()[0]) < until]
        out.append((steps, later))
    return out


def mann_whitney(a, b):
    """Two-sided p of the Mann-Whitney U test (normal approximation, ties averaged)."""
    ranked = sorted([(v, 0) for v in a] + [(v, 1) for v in b])
    ranks = [0.0] * len(ranked)
    i = 0
    while i < len(ranked):
        j = i
        while j + 1 < len(ranked) and ranked[j + 1][0] == ranked[i][0]:
            j += 1
        for k in range(i, j + 1):
            ranks[k] = (i + j) / 2 + 1
        i = j + 1
    u = sum(r for r, (_, side) in zip(ranks, ranked) if side == 0) - len(a) * (len(a) + 1) / 2
    sd = math.sqrt(len(a) * len(b) * (len(a) + len(b) + 1) / 12)
    return math.erfc(abs(u - len(a) * len(b) / 2) / sd / math.sqrt(2))


def main():
    build = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    entries = int(sys.argv[3]) if len(sys.argv) > 3 else 8
    harness = os.path.join(build, "bench", "through_harness")
    LOGS["dir"] = tempfile.mkdtemp(prefix="zembrin-queue-steps-logs-")
    held, plain = f"wait={HOLD_S}", ""
    found = {held: [], plain: []}
    with tempfile.TemporaryDirectory(prefix="zembrin-queue-steps-") as tmp:
        make_catalog(os.path.join(tmp, "catalog"), ["BenchClip01"])
        folder = os.path.join(tmp, "queue")
        os.makedirs(folder)
        shutil.copyfile(os.path.join(tmp, "catalog", "BenchClip01.mp4"), os.path.join(folder, "both.mp4"))
        env = dict(os.environ, QT_QPA_PLATFORM="xcb", ZEMBRIN_NO_AUDIO="1", no_proxy="127.0.0.1",
                   NO_PROXY="127.0.0.1", LC_ALL="C.UTF-8", ZEMBRIN_GAP_STAMPS="1")
        sites = {h: TimedSite(folder, tmp, h, shape="single") for h in (held, plain)}
        try:
            for n in range(rounds):
                # Taking turns, and which goes first turned about each round.
                for habits in (held, plain) if n % 2 == 0 else (plain, held):
                    site = sites[habits]
                    before = len(site.lines())
                    bridge = site.bridge(build)
                    try:
                        benv = dict(env, ZEMBRIN_FEED_ORIGIN=bridge.origin, ZEMBRIN_PLAYER_ORIGIN=bridge.origin)
                        queue = [f"Step{n:02d}{habits[:1] or 'p'}{i:04d}"[:11] for i in range(entries)]
                        with stderr_log(harness) as err:
                            done = subprocess.run([harness] + queue, stdout=subprocess.PIPE, stderr=err, text=True,
                                                  env=benv, timeout=120 + 30 * entries)
                        if done.returncode != 0:
                            raise RuntimeError(f"through_harness failed (exit {done.returncode}, {err.name})")
                        with bridge.lock:
                            lines = list(bridge.lines)
                        found[habits] += changes(done.stdout.splitlines(), lines, site.lines()[before:])
                    finally:
                        bridge.stop()
                    print(f"round {n} {habits or 'none held back'}: {len(found[habits])} changes so far", flush=True)
        finally:
            for site in sites.values():
                site.stop()
    random.seed(0)
    print(f"\nmedians in ms, held back {HOLD_S} s ({len(found[held])}) / none held back ({len(found[plain])}):")
    for step in STEPS:
        a = [s[step] / 1e6 for s, _ in found[held]]
        b = [s[step] / 1e6 for s, _ in found[plain]]
        boots = sorted(statistics.median(random.choices(a, k=len(a))) / statistics.median(random.choices(b, k=len(b)))
                       for _ in range(4000))
        print(f"  {step:24} {statistics.median(a):6.2f} / {statistics.median(b):6.2f}  ratio "
              f"{statistics.median(a) / statistics.median(b):.2f} [{boots[100]:.2f}, {boots[3899]:.2f}]  "
              f"p={mann_whitney(a, b):.2f}")
    print("\nper change of entry, after its Load (bridge lines; the site's media requests):")
    for habits, side in found.items():
        kinds = {}
        for _, later in side:
            for line in later:
                word = line.split()[0]
                kinds[word] = kinds.get(word, 0) + 1
        print(f"  {habits or 'none held back'}: " + ", ".join(f"{k} {v / len(side):.2f}" for k, v in sorted(kinds.items())))
    print("  (site-<status>: media requests the site answered so; RESOLVE: resolves, whichever entry)")


if __name__ == "__main__":
    main()
