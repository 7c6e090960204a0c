"""Lists through the bridge: a 1,000-entry list read whole, page after page, as the queue window
reads it; a list's Load to its first picture against a single ID's."""
import json
import os
import shutil
import statistics
import subprocess
import time
import urllib.request

from fixtures import MediaSite, log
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


def list_read(build, tmp, rounds):
    """The whole list through a fresh bridge (nothing kept, the stand-in run cold) against the
    same stand-in's own flat read of the whole list in one run, cold, in the same form (an entry
    a line as it goes, each line as far from the last as the stand-in puts it)."""
    folder = os.path.join(tmp, "list-site")
    os.makedirs(folder)
    site = MediaSite(folder, tmp, shape="single")
    resolver = site.write_list_resolver(os.path.join(tmp, "list-standin"), os.path.join(tmp, "list-argv.log"), "ベンチ")
    address = f"{site.origin}/playlist?list={LIST_ID}"
    ours, floor = [], []
    try:
        for _ in range(rounds):
            bridge = site.bridge(build, resolver)
            try:
                t0 = time.monotonic()
                got = read_pages(bridge.origin)
                ours.append((time.monotonic() - t0) * 1000)
                if got != 999:
                    raise RuntimeError(f"the list read through the bridge gave {got} entries, not 999")
                runs = sum(1 for l in bridge.lines if l.startswith(f"LIST {LIST_ID} "))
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
    log(f"list read ms ours {sorted(round(x) for x in ours)} ({runs} resolver runs a read) "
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
    resolver = site.write_list_resolver(os.path.join(tmp, "list-load-standin"), os.path.join(tmp, "list-load-argv.log"),
                                        "ベンチ")
    harness = os.path.join(build, "bench", "list_harness")
    ours, floor = [], []
    try:
        for n in range(rounds):
            bridge = site.bridge(build, resolver)
            try:
                benv = dict(env, ZEMBRIN_FEED_ORIGIN=bridge.origin, ZEMBRIN_PLAYER_ORIGIN=bridge.origin,
                            BENCH_SINGLE_FIRST=str(n % 2))
                lines = load_output([harness, f"WarmupLd{n:03d}", f"https://www.youtube.com/playlist?list={LIST_ID}",
                                     f"SingleId{n:03d}"], benv)
                ours += [float(l.split()[1]) for l in lines if l.startswith("LIST ")]
                floor += [float(l.split()[1]) for l in lines if l.startswith("SINGLE ")]
            finally:
                bridge.stop()
    finally:
        site.stop()
    o, f = statistics.median(ours), statistics.median(floor)
    log(f"list load ms ours {sorted(round(x) for x in ours)} single {sorted(round(x) for x in floor)}")
    row(f"A 1,000-entry list's Load (list= link) to first picture through the bridge (median of {len(ours)})",
        f"{o:.0f} ms", f"{f:.0f} ms (a single ID's Load, same bridge)", o / f, "≤ 1.1", judge(o / f, 1.1))
