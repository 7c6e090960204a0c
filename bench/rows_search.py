"""Search by words: the first result shown, and the search window's paint."""
import os
import statistics
import subprocess
import time
import urllib.parse
import urllib.request

from fixtures import MediaSite, ended_why, log, stderr_log
from table import judge, row


def search_rows(build, env, tmp, rounds):
    """Words to the first result shown through the bridge (the stand-in kept warm), against the
    same stand-in run cold as `yt-dlp --flat-playlist -J -- "ytsearch20:..."` runs; and the
    search window's paint with 20 rows and their pictures."""
    folder = os.path.join(tmp, "search-site")
    os.makedirs(folder)
    for n in range(20):
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", f"testsrc=size=320x180:rate=1",
                        "-frames:v", "1", "-vf", f"hue=h={n * 18}", os.path.join(folder, f"found{n}.jpg")], check=True)
    site = MediaSite(folder, tmp, shape="single")
    # The tests' warm stand-in yt_dlp package, answering with this site's flat search.
    resolver = site.write_warm_search_resolver(os.path.join(tmp, "search-standin"))
    harness = os.path.join(build, "bench", "search_harness")
    first, paint, cold = [], [], []
    try:
        for r in range(rounds):
            bridge = site.bridge(build, resolver)
            try:
                # Searched until a warm interpreter answers, as on a bridge started well before.
                for n in range(300):
                    words = f"warm up {r} {n}"
                    urllib.request.build_opener(urllib.request.ProxyHandler({})).open(
                        f"{bridge.origin}/search?q={urllib.parse.quote(words)}", timeout=60).read()
                    key = f"SEARCH {urllib.parse.quote(words, safe='')} "
                    with bridge.lock:
                        warm = any(l.startswith(key) and l.endswith(" warm") for l in bridge.lines)
                    if warm:
                        break
                    time.sleep(0.2)
                else:
                    raise RuntimeError("the bridge's search never became warm")
                words = [f"bench words {r} {i}" for i in range(9)]
                benv = dict(env, ZEMBRIN_FEED_ORIGIN=bridge.origin, ZEMBRIN_PLAYER_ORIGIN=bridge.origin)
                with stderr_log(harness) as err:
                    done = subprocess.run([harness] + words, stdout=subprocess.PIPE, stderr=err, text=True,
                                          env=benv, timeout=300)
                if done.returncode != 0:
                    raise RuntimeError(f"{harness} failed ({ended_why(done, err)})")
                for line in done.stdout.splitlines():
                    if line.startswith("FIRST "):
                        first.append(float(line.split()[2]))
                    elif line.startswith("PAINT 20 "):
                        paint.append(float(line.split()[2]))
                cold_searches = sum(1 for l in bridge.lines if l.startswith("SEARCH bench") and not l.endswith(" warm"))
                if cold_searches:
                    log(f"search: {cold_searches} of the measured searches ran cold")
            finally:
                bridge.stop()
            for i in range(8):
                t0 = time.monotonic()
                subprocess.run([resolver, "--ignore-config", "--flat-playlist", "-J", "--", f"ytsearch20:cold words {r} {i}"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
                cold.append((time.monotonic() - t0) * 1000)
    finally:
        site.stop()
    o, f = statistics.median(first), statistics.median(cold)
    log(f"search ms ours {sorted(round(x, 1) for x in first)} cold {sorted(round(x, 1) for x in cold)}")
    row(f"Words to first result shown, through the bridge (median of {len(first)})", f"{o:.1f} ms",
        f"{f:.1f} ms (the stand-in run cold)", o / f, "≤ 0.3", judge(o / f, 0.3))
    p = statistics.median(paint)
    log(f"search window paint ms {sorted(round(x, 2) for x in paint)}")
    row(f"Search window, 20 rows with pictures: paint (median of {len(paint)})", f"{p:.2f} ms", "", None,
        "≤ 16 ms", "yes" if p <= 16 else "NO")
