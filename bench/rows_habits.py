"""The live service's habits: media held back till a start time, long requests throttled (the
relay in pieces), and a seek through those pieces."""
import os
import random
import shutil
import statistics
import subprocess
import time
import urllib.request

from fixtures import MediaSite, log, make_hd_clip, split_media
from players import idle_mpv, load_output, mpv_seek_times
from table import judge, row


HOLD_S = 4  # the host's pre-roll: the media refused this long after its address is issued


def start_left_ms(lines):
    """From a harness's lines and the site's ISSUE lines of the same round: per Load (in order),
    its time in ms and what was left at Load of the start time the resolver reported for that
    ID (0 when it had passed). The start is the one of the last address issued for the ID
    before its Load, else of the first issued after it."""
    issued = {}
    for line in lines["site"]:
        if line.startswith("ISSUE "):
            _, vid, _token, start, reported = line.split()
            issued.setdefault(vid, []).append((float(start) - HOLD_S, float(reported)))
    at = {l.split()[1]: float(l.split()[2]) for l in lines["harness"] if l.startswith("AT ")}
    out = []
    for l in lines["harness"]:
        if not l.startswith("LOAD "):
            continue
        vid, ms = l.split()[1], float(l.split()[2])
        starts = issued.get(vid)
        if not starts:
            raise RuntimeError(f"no address was issued for {vid}")
        before = [reported for when, reported in starts if when <= at[vid]]
        reported = before[-1] if before else starts[0][1]
        out.append((ms, max(0.0, (reported - at[vid]) * 1000)))
    return out


def load_held_back(build, env, tmp, ids, rounds):
    """Load to first frame of videos the host holds back 4 s (the live service's pre-roll), each ID
    typed 5 s before Load, against the same videos with no wait: the lookup before Load starts the
    clock, so the wait is mostly over by Load. Raw, and less what was left of the reported start
    time at Load (the service's wait, not the program's work)."""
    folder = os.path.join(tmp, "split")
    if not os.path.isdir(folder):
        split_media(os.path.join(tmp, "catalog", ids[0] + ".mp4"), folder)
    harness = os.path.join(build, "bench", "load_harness")
    held, plain = f"wait={HOLD_S},issues", ""
    times, left = {held: [], plain: []}, []
    for habits in (held, plain):
        site = MediaSite(folder, tmp, habits)
        try:
            for _ in range(rounds):
                bridge = site.bridge(build)
                try:
                    benv = dict(env, ZEMBRIN_FEED_ORIGIN=bridge.origin, ZEMBRIN_PLAYER_ORIGIN=bridge.origin,
                                BENCH_TYPE_AHEAD_MS="5000")
                    seen = len(site.lines())
                    out = load_output([harness] + ids, benv)
                    times[habits] += [float(l.split()[2]) for l in out if l.startswith("LOAD ")]
                    if habits == held:
                        left += start_left_ms({"site": site.lines()[seen:], "harness": out})
                finally:
                    bridge.stop()
        finally:
            site.stop()
    o, f = statistics.median(times[held]), statistics.median(times[plain])
    added = [ms - wait for ms, wait in left]
    a = statistics.median(added)
    log(f"held-back load ms ours {sorted(round(x) for x in times[held])} no wait {sorted(round(x) for x in times[plain])}")
    log(f"held-back: left of the start at Load ms {[round(w) for _, w in left]}, "
        f"load less that {sorted(round(x) for x in added)}")
    row(f"Load, media held back {HOLD_S} s, ID typed 5 s before Load (median of {len(times[held])})", f"{o:.0f} ms",
        f"{f:.0f} ms (no wait)", o / f, "", "(raw)")
    row(f"  same, less what was left of the start time at Load (median of {len(added)})", f"{a:.0f} ms",
        f"{f:.0f} ms (no wait)", a / f, "≤ 1.1", judge(a / f, 1.1))


def read_all(url):
    t0 = time.monotonic()
    n = 0
    with urllib.request.urlopen(url, timeout=120) as r:
        while True:
            block = r.read(1 << 20)
            if not block:
                break
            n += len(block)
    return n, time.monotonic() - t0


PIECES_SIZE = 40 << 20  # a 1080p-rate stream (8 Mbit/s) of 42 s: four pieces


LINE_RATE = 12_500_000  # bytes a second: a 100 Mbit/s line, both hosts alike


def relay_in_pieces(build, tmp, rounds):
    """Throughput of a 1080p-rate file through the bridge from a host that throttles any request of
    more than 10 MiB, so the relay asks in 10 MiB pieces, against the same file read in one
    request from a host without that throttle; both hosts send at the same line rate, so what
    the row sees is what the pieces cost (a request and its answer's start each)."""
    folder = os.path.join(tmp, "pieces")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "both.mp4"), "wb") as f:
        f.write(os.urandom(PIECES_SIZE))
    throttled = MediaSite(folder, tmp, f"piece={10 << 20},rate={LINE_RATE}", shape="single")
    plain = MediaSite(folder, tmp, f"rate={LINE_RATE}", shape="single")
    bridge = throttled.bridge(build)
    ours, floor = [], []
    try:
        for i in range(rounds):
            url = f"{bridge.origin}/v/PieceClip{i:02d}"
            urllib.request.urlopen(urllib.request.Request(url, method="HEAD"), timeout=60).read()  # the resolve
            n, t = read_all(url)
            if n != PIECES_SIZE:
                raise RuntimeError(f"the relay gave {n} bytes")
            ours.append(n / t)
            n, t = read_all(plain.fresh("both.mp4"))
            floor.append(n / t)
    finally:
        bridge.stop()
        throttled.stop()
        plain.stop()
    o, f = statistics.median(ours), statistics.median(floor)
    log(f"relay MB/s ours {[round(x / 1e6) for x in ours]} direct {[round(x / 1e6) for x in floor]}")
    row(f"Relay throughput, 10 MiB pieces from a throttling host, 100 Mbit/s line (median of {len(ours)})",
        f"{o / 1e6:.1f} MB/s", f"{f / 1e6:.1f} MB/s (one request, no throttle)", o / f, "≥ 0.95", judge(f / o, 1 / 0.95))


def seek_in_pieces(build, env, tmp, rounds):
    """A seek to 80 % of a 60 s 1080p stream, played through the bridge from a host that
    throttles long requests (so the relay asks in 10 MiB pieces), to its first frame there;
    against mpv reading the file itself."""
    folder = os.path.join(tmp, "hd")
    os.makedirs(folder, exist_ok=True)
    clip = make_hd_clip(folder)
    site = MediaSite(folder, tmp, f"piece={10 << 20}", shape="single")
    harness = os.path.join(build, "bench", "load_harness")
    ids = [f"SeekClip{i:03d}" for i in range(4)]  # 11 characters, as an ID has
    ours = []
    try:
        for _ in range(rounds):
            bridge = site.bridge(build)
            try:
                benv = dict(env, ZEMBRIN_FEED_ORIGIN=bridge.origin, ZEMBRIN_PLAYER_ORIGIN=bridge.origin,
                            BENCH_SEEK_FRACTION="0.8")
                out = subprocess.run([harness] + ids, check=True, capture_output=True, text=True, env=benv,
                                     timeout=300).stdout
                ours += [float(l.split()[2]) for l in out.splitlines() if l.startswith("SEEK ")]
                size = next(l.split()[1:3] for l in out.splitlines() if l.startswith("PLAYER "))
            finally:
                bridge.stop()
    finally:
        site.stop()
    floor = mpv_seek_times(clip, env, 0.8, 3 * rounds, size)
    o, f = statistics.median(ours), statistics.median(floor)
    log(f"seek ms ours {sorted(round(x) for x in ours)} mpv {sorted(round(x) for x in floor)}")
    row(f"Seek to 80 % of a 60 s 1080p stream, in 10 MiB pieces through the bridge (median of {len(ours)})",
        f"{o:.0f} ms", f"{f:.0f} ms (mpv, the file itself)", o / f, "≤ 1.1", judge(o / f, 1.1))


def mpv_queue_gaps(urls, env, options):
    """mpv, its playlist the URLs (its hook resolving each entry only when it comes): per entry
    after the first, from the end of the one before (end-file) to its first picture
    (playback-restart), in ms."""
    with idle_mpv(env, options) as (send, until):
        send(["loadfile", urls[0], "replace"])
        for url in urls[1:]:
            send(["loadfile", url, "append"])
        until("playback-restart")
        gaps = []
        for _ in urls[1:]:
            until("end-file")
            t0 = time.monotonic_ns()
            until("playback-restart")
            gaps.append((time.monotonic_ns() - t0) / 1e6)
        return gaps


def queue_gap(build, env, tmp, ids, rounds):
    """A queue played through the bridge: the gap from one entry's end to the next one's first
    frame, every entry held back 4 s by the host, against the same queue with none held back;
    beside it, mpv's gap through its hook on the queue with none held back (for reference)."""
    folder = os.path.join(tmp, "queue")
    os.makedirs(folder, exist_ok=True)
    shutil.copyfile(os.path.join(tmp, "catalog", ids[0] + ".mp4"), os.path.join(folder, "both.mp4"))
    harness = os.path.join(build, "bench", "through_harness")
    held, plain = f"wait={HOLD_S}", ""
    gaps = {held: [], plain: []}
    reference = []
    sites = {habits: MediaSite(folder, tmp, habits, shape="single") for habits in (held, plain)}
    try:
        for n in range(rounds):
            for habits, site in sites.items():  # the rounds take turns, so neither gets a warmer machine
                bridge = site.bridge(build)
                try:
                    benv = dict(env, ZEMBRIN_FEED_ORIGIN=bridge.origin, ZEMBRIN_PLAYER_ORIGIN=bridge.origin)
                    queue = [f"Queue{n}{habits[:1] or 'p'}{i:04d}"[:11] for i in range(len(ids))]
                    gaps[habits] += [float(l.split()[2]) for l in load_output([harness] + queue, benv)
                                     if l.startswith("GAP ")]
                    if any(" 403 " in l for l in site.lines()):
                        raise RuntimeError("the site refused a request of the queue")
                finally:
                    bridge.stop()
                if habits == plain:
                    watch = [f"{site.origin}/watch?v={i}" for i in queue]
                    reference += mpv_queue_gaps(watch, env, [f"--script-opts=ytdl_hook-ytdl_path={site.resolver}"])
    finally:
        for site in sites.values():
            site.stop()
    o, f, m = (statistics.median(x) for x in (gaps[held], gaps[plain], reference))
    # A few gaps a side on a busy machine: how far the ratio of the medians may be from chance.
    rng = random.Random(0)
    boots = sorted(statistics.median(rng.choices(gaps[held], k=len(gaps[held]))) /
                   statistics.median(rng.choices(gaps[plain], k=len(gaps[plain]))) for _ in range(2000))
    log(f"queue gap ms held back {sorted(round(x) for x in gaps[held])} none {sorted(round(x) for x in gaps[plain])} "
        f"mpv {sorted(round(x) for x in reference)}; the ratio's 95 % bootstrap interval [{boots[50]:.2f}, {boots[1949]:.2f}]")
    row(f"Queue: one entry's end to the next one's first frame, every entry held back {HOLD_S} s (median of {len(gaps[held])})",
        f"{o:.0f} ms", f"{f:.0f} ms (none held back)", o / f, "≤ 1.1", judge(o / f, 1.1))
    row(f"  mpv through its hook, none held back, end of one to the next one's picture (median of {len(reference)})",
        f"{m:.0f} ms", "", None, "", "(reference)")
