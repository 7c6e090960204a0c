"""Lists through the bridge: a 1,000-entry list read whole, page after page, as the queue window
reads it; a list's Load to its first picture against a single ID's. The resolver is the tests'
warm stand-in yt_dlp package, kept warm by the bridge as it keeps yt-dlp."""
import json
import os
import shutil
import statistics
import subprocess
import time
import urllib.request

from fixtures import MediaSite, log, wait_warm
from players import load_output
from table import judge, row

LIST_ID = "PLthousand"  # the stand-in's 1,000 entries (tests/service/media_site.py, flat_list)


def read_pages(origin):
    """Every page of the list, as CQueueDlg asks them: from 1, a page after the last one ended,
    until the list's total is passed or a page covers nothing. Returns the entries read."""
    opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
    start, got = 1, 0
    while True:
        page = json.loads(opener.open(f"{origin}/list/{LIST_ID}?zembrin-start={start}&zembrin-count=100",
                                      timeout=60).read())
        got += len(page["entries"])
        start += page["read"]
        if page["read"] == 0 or start > page["total"]:
            return got


def warm_workers(bridge, resolver, count, seconds=90):
    """Waits until count warm workers of resolver are up and waiting for a request (as on a
    bridge that has read a list before: a streamed read has a second one started)."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        waiting = 0
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open(f"/proc/{pid}/cmdline", "rb") as f:
                    args = f.read().split(b"\0")
                with open(f"/proc/{pid}/wchan") as f:
                    wchan = f.read()
            except OSError:
                continue
            if len(args) >= 4 and args[1] == b"-c" and args[-2] == resolver.encode() and "pipe_read" in wchan:
                waiting += 1
        if waiting >= count:
            return wait_warm(bridge)
        time.sleep(0.05)
    raise RuntimeError(f"{count} warm workers never came up")


def warm_resolver(site, tmp, name):
    """The tests' warm stand-in yt_dlp package for this site (a list read as the one-run
    stand-in reads it, an ID resolved as "single"), kept warm by the bridge as it keeps yt-dlp."""
    return site.write_warm_search_resolver(os.path.join(tmp, name), log=os.path.join(tmp, name + "-argv.log"),
                                           title="ベンチ")


def list_read(build, tmp, rounds):
    """The whole list through a fresh bridge (nothing kept, the stand-in warm) against the same
    stand-in's own flat read of the whole list in one run, cold, in the same form (an entry a
    line as it goes, each line as far from the last as the stand-in puts it)."""
    folder = os.path.join(tmp, "list-site")
    os.makedirs(folder)
    site = MediaSite(folder, tmp, shape="single")
    resolver = warm_resolver(site, tmp, "list-standin")
    address = f"{site.origin}/playlist?list={LIST_ID}"
    ours, floor, warm = [], [], 0
    try:
        for _ in range(rounds):
            bridge = site.bridge(build, resolver)
            try:
                wait_warm(bridge)
                t0 = time.monotonic()
                got = read_pages(bridge.origin)
                ours.append((time.monotonic() - t0) * 1000)
                if got != 999:
                    raise RuntimeError(f"the list read through the bridge gave {got} entries, not 999")
                with bridge.lock:
                    lines = [l for l in bridge.lines if l.startswith(f"LIST {LIST_ID} ")]
                runs = len(lines)
                warm += sum(l.endswith(" warm") for l in lines)
            finally:
                bridge.stop()
            t0 = time.monotonic()
            done = subprocess.run([resolver, "--ignore-config", "--flat-playlist", "--lazy-playlist", "-j", "--", address],
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=True)
            floor.append((time.monotonic() - t0) * 1000)
            if len(done.stdout.splitlines()) != 1000:
                raise RuntimeError("the stand-in's own flat read did not list 1,000 entries")
    finally:
        site.stop()
    o, f = statistics.median(ours), statistics.median(floor)
    log(f"list read ms ours {sorted(round(x) for x in ours)} ({runs} resolver runs a read, {warm} of "
        f"{len(ours)} warm) "
        f"floor {sorted(round(x) for x in floor)}")
    row(f"A 1,000-entry list read whole through the bridge, cold (median of {len(ours)}; {runs} resolver runs)",
        f"{o:.0f} ms", f"{f:.0f} ms (the resolver's own flat read, one run)", o / f, "≤ 1.0", judge(o / f, 1.0))


def list_load(build, env, tmp, clip, rounds):
    """A list's Load (its link without v=: the first page read, its first entry played) against
    a single ID's Load, each to its first picture, in the main window through the same fresh
    bridge each round; the order of the two turns about each round."""
    folder = os.path.join(tmp, "list-load-site")
    os.makedirs(folder, exist_ok=True)
    shutil.copyfile(clip, os.path.join(folder, "both.mp4"))
    site = MediaSite(folder, tmp, shape="single")
    resolver = warm_resolver(site, tmp, "list-load-standin")
    harness = os.path.join(build, "bench", "list_harness")
    ours, floor, cold = [], [], 0
    opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
    try:
        for n in range(rounds):
            bridge = site.bridge(build, resolver)
            try:
                # As a bridge that has read a list before: the read of an empty one had a
                # second worker started, both warm now.
                wait_warm(bridge)
                opener.open(f"{bridge.origin}/list/PLempty", timeout=60).read()
                warm_workers(bridge, resolver, 2)
                benv = dict(env, ZEMBRIN_FEED_ORIGIN=bridge.origin, ZEMBRIN_PLAYER_ORIGIN=bridge.origin,
                            BENCH_SINGLE_FIRST=str(n % 2))
                lines = load_output([harness, f"WarmupLd{n:03d}", f"https://www.youtube.com/playlist?list={LIST_ID}",
                                     f"SingleId{n:03d}"], benv)
                ours += [float(l.split()[1]) for l in lines if l.startswith("LIST ")]
                floor += [float(l.split()[1]) for l in lines if l.startswith("SINGLE ")]
                with bridge.lock:
                    cold += sum(1 for l in bridge.lines if l.startswith(("RESOLVE ", f"LIST {LIST_ID} "))
                                and "WarmupLd" not in l and not l.endswith(" warm"))
            finally:
                bridge.stop()
    finally:
        site.stop()
    o, f = statistics.median(ours), statistics.median(floor)
    log(f"list load ms ours {sorted(round(x) for x in ours)} single {sorted(round(x) for x in floor)} "
        f"({cold} of the measured resolves and list reads ran cold)")
    row(f"A 1,000-entry list's Load (list= link) to first picture through the bridge (median of {len(ours)})",
        f"{o:.0f} ms", f"{f:.0f} ms (a single ID's Load, same bridge)", o / f, "≤ 1.1", judge(o / f, 1.1))
