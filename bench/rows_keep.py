"""Keeping: Load and seek of a kept video (played from the store with the media site gone), a
keep's throughput from a host that crawls for long requests, and the CPU of a play while another
video is kept beside it."""
import os
import shutil
import statistics
import subprocess
import time
import urllib.request

from fixtures import (LONG_ID, MediaSite, Service, log, make_hd_clip, make_long_clip, stderr_log, wait_until,
                      write_portable)
from players import close_program, load_output, load_times, mpv_seek_times, play_and_sample, press_load
from rows_habits import LINE_RATE, read_all
from table import judge, row

OPEN = urllib.request.build_opener(urllib.request.ProxyHandler({}))


def keep_state(bridge, vid):
    with OPEN.open(f"{bridge.origin}/keep/{vid}", timeout=30) as r:
        return r.headers.get("Zembrin-Keep", "")


def start_keep(bridge, vid):
    """POST /keep/<vid>: the keep starts (its state in the answer's header)."""
    with OPEN.open(urllib.request.Request(f"{bridge.origin}/keep/{vid}", data=b"", method="POST"), timeout=30) as r:
        return r.headers.get("Zembrin-Keep", "")


def kept_after(bridge, vid, seconds=600):
    """Waits for the bridge's line that ends the keep of vid; seconds from now to it. A keep that
    ends otherwise than kept is an error of the run."""
    def ended():
        with bridge.lock:
            # Its picture's and captions' lines come on the way; the keep's end is the other one.
            return next((l for l in bridge.lines if l.startswith(f"KEEP {vid} ")
                         and not l.startswith((f"KEEP {vid} picture ", f"KEEP {vid} caption ", f"KEEP {vid} goes on"))), None)
    t0 = time.monotonic()
    if not wait_until(lambda: ended() is not None, seconds):
        raise RuntimeError(f"the keep of {vid} did not end in {seconds} s")
    took = time.monotonic() - t0
    if not ended().startswith(f"KEEP {vid} kept"):
        raise RuntimeError(f"the keep of {vid} ended: {ended()}")
    return took


def keep_all(bridge, ids):
    for vid in ids:
        start_keep(bridge, vid)
    for vid in ids:
        kept_after(bridge, vid)


def store_bridge(build, site, store, resolver=None):
    """A bridge-mode service in front of site with its store in `store`."""
    return Service(os.path.join(build, "zembrin-service"),
                   ["--bridge", "--watch-url", f"{site.origin}/watch?v={{id}}", "--resolver",
                    resolver or site.resolver, "--store", store])


def kept_store(build, tmp, name, clip, ids, habits=""):
    """A store holding ids, each kept through a bridge from a media site serving clip (as
    both.mp4); the site and its bridge are stopped before it is used, so what plays from it asks
    nothing of a host or a resolver."""
    folder, store = os.path.join(tmp, f"{name}-site"), os.path.join(tmp, f"{name}-store")
    os.makedirs(folder, exist_ok=True)
    shutil.copyfile(clip, os.path.join(folder, "both.mp4"))
    site = MediaSite(folder, tmp, habits, shape="single")
    try:
        bridge = store_bridge(build, site, store)
        try:
            keep_all(bridge, ids)
        finally:
            bridge.stop()
    finally:
        site.stop()
    return store, site.resolver


def load_kept(build, env, tmp, catalog, ids, rounds):
    """Load to first picture of a kept video, from the store with the site and resolver gone,
    against a catalog Load of the same file; each round a fresh service of either kind, the
    order of the two turning about."""
    store, resolver = kept_store(build, tmp, "keep-load", os.path.join(catalog, ids[0] + ".mp4"), ids)
    harness = os.path.join(build, "bench", "load_harness")
    service = os.path.join(build, "zembrin-service")
    ours, floor = [], []

    def kept():
        # Its site is gone, so a resolve would fail the Load.
        bridge = Service(service, ["--bridge", "--watch-url", "http://127.0.0.1:9/watch?v={id}", "--resolver", resolver,
                                   "--store", store])
        try:
            benv = dict(env, ZEMBRIN_FEED_ORIGIN=bridge.origin, ZEMBRIN_PLAYER_ORIGIN=bridge.origin, BENCH_TO_PICTURE="1")
            ours.extend(load_times([harness] + ids, benv)[0])
            if bridge.count("RESOLVE "):
                raise RuntimeError("a kept video's Load resolved")
        finally:
            bridge.stop()

    def from_catalog():
        server = Service(service, ["--catalog", catalog])
        try:
            floor.extend(load_times([harness] + ids, dict(env, ZEMBRIN_FEED_ORIGIN=server.origin,
                                                          ZEMBRIN_PLAYER_ORIGIN=server.origin, BENCH_TO_PICTURE="1"))[0])
        finally:
            server.stop()

    for n in range(rounds):
        for side in ((kept, from_catalog) if n % 2 == 0 else (from_catalog, kept)):
            side()
    o, f = statistics.median(ours), statistics.median(floor)
    log(f"kept load ms ours {sorted(round(x, 1) for x in ours)} catalog {sorted(round(x, 1) for x in floor)}")
    row(f"Load of a kept video to its first picture, site and resolver gone (median of {len(ours)})", f"{o:.1f} ms",
        f"{f:.1f} ms (catalog Load, same file, a fresh service each round too)", o / f, "≤ 1.0", judge(o / f, 1.0))


def seek_kept(build, env, tmp, rounds):
    """A seek to 80 % of a kept 60 s 1080p video, played from the store, against mpv on the same
    file (the kept one)."""
    folder = os.path.join(tmp, "keep-hd")
    os.makedirs(folder, exist_ok=True)
    clip = make_hd_clip(folder)
    ids = [f"KeptSeek{i:03d}" for i in range(4)]  # 11 characters, as an ID has
    store, resolver = kept_store(build, tmp, "keep-seek", clip, ids, f"piece={10 << 20}")
    harness = os.path.join(build, "bench", "load_harness")
    ours, size = [], None
    for _ in range(rounds):
        bridge = Service(os.path.join(build, "zembrin-service"),
                         ["--bridge", "--watch-url", "http://127.0.0.1:9/watch?v={id}", "--resolver", resolver,
                          "--store", store])
        try:
            out = load_output([harness] + ids, dict(env, ZEMBRIN_FEED_ORIGIN=bridge.origin,
                                                    ZEMBRIN_PLAYER_ORIGIN=bridge.origin, BENCH_SEEK_FRACTION="0.8"))
            ours += [float(l.split()[2]) for l in out if l.startswith("SEEK ")]
            size = next(l.split()[1:3] for l in out if l.startswith("PLAYER "))
        finally:
            bridge.stop()
    kept = os.path.join(store, ids[1] + ".video")
    if not os.path.isfile(kept):
        raise RuntimeError(f"no kept picture at {kept}")
    floor = mpv_seek_times(kept, env, 0.8, 3 * rounds, size)
    o, f = statistics.median(ours), statistics.median(floor)
    log(f"kept seek ms ours {sorted(round(x) for x in ours)} mpv {sorted(round(x) for x in floor)}")
    row(f"Seek to 80 % of a kept 60 s 1080p video (median of {len(ours)})", f"{o:.0f} ms",
        f"{f:.0f} ms (mpv, the same file)", o / f, "≤ 1.0", judge(o / f, 1.0))


KEEP_SIZE = 64 << 20


def movie_like(path, size):
    """size bytes that open as an MP4 (an ftyp box first), the rest noise: the keep checks the
    container's head, and noise does not compress on the way."""
    head = b"\x00\x00\x00\x18ftypisom\x00\x00\x02\x00isomiso2"
    with open(path, "wb") as f:
        f.write(head + os.urandom(size - len(head)))


def keep_throughput(build, tmp, rounds):
    """A 64 MiB keep from a host that crawls for any request of more than 10 MiB (so the keep asks
    in closed 10 MiB pieces), timed from POST /keep to the bridge's line that it is kept (its
    resolve, every piece, the check and the move into place), against one direct read of the
    same file from the same kind of host without the crawl; both hosts send at one line rate."""
    folder, store = os.path.join(tmp, "keep-pieces"), os.path.join(tmp, "keep-pieces-store")
    os.makedirs(folder, exist_ok=True)
    movie_like(os.path.join(folder, "both.mp4"), KEEP_SIZE)
    crawling = MediaSite(folder, tmp, f"piece={10 << 20},rate={LINE_RATE}", shape="single")
    plain = MediaSite(folder, tmp, f"rate={LINE_RATE}", shape="single")
    bridge = store_bridge(build, crawling, store)
    ours, floor = [], []
    try:
        for i in range(rounds):
            vid = f"KeepPiece{i:02d}"
            t0 = time.monotonic()
            start_keep(bridge, vid)
            kept_after(bridge, vid)
            took = time.monotonic() - t0  # from the POST
            got = os.path.getsize(os.path.join(store, vid + ".video"))
            if got != KEEP_SIZE:
                raise RuntimeError(f"the keep holds {got} bytes")
            ours.append(KEEP_SIZE / took)
            os.remove(os.path.join(store, vid + ".video"))  # the disk is shared
            n, t = read_all(plain.fresh("both.mp4"))
            floor.append(n / t)
        with bridge.lock:
            resolves = [l.split()[3] for l in bridge.lines if l.startswith("RESOLVE ")]
            pieces = sum(1 for l in crawling.lines() if "both.mp4" in l)
    finally:
        bridge.stop()
        crawling.stop()
        plain.stop()
    o, f = statistics.median(ours), statistics.median(floor)
    log(f"keep MB/s ours {[round(x / 1e6, 2) for x in ours]} direct {[round(x / 1e6, 2) for x in floor]}; "
        f"resolves took {resolves}; {pieces} media requests for {rounds} keeps")
    row(f"Keeping 64 MiB, 10 MiB pieces from a host that crawls, 100 Mbit/s line (median of {len(ours)})",
        f"{o / 1e6:.1f} MB/s", f"{f / 1e6:.1f} MB/s (one request, no crawl)", o / f, "≥ 0.95",
        judge(f / o, 1 / 0.95))


BESIDE_RATE = 3_000_000  # bytes a second: the kept video's download lasts the whole count


def play_with(program, env, bridge, seconds, beside):
    """The real program playing LONG_ID through the bridge for `seconds`; with `beside`, that ID
    kept by the same bridge from the same host the while. (program CPU s, bridge CPU s) over the
    count."""
    if beside:
        start_keep(bridge, beside)
    before = bridge.count(f"GET /feeds/api/videos/{LONG_ID} ")
    with stderr_log(program) as err:
        p = subprocess.Popen([program], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=err, start_new_session=True)
    try:
        press_load(p, err)
        others = {bridge.proc.pid: 0.0}
        cpu = play_and_sample(p, lambda: bridge.count(f"GET /feeds/api/videos/{LONG_ID} ") > before, seconds,
                              "the program", others)[1]
        if beside and not keep_state(bridge, beside).startswith("keeping"):
            raise RuntimeError(f"the keep beside the play ended before the count did: {keep_state(bridge, beside)}")
        return cpu, others[bridge.proc.pid]
    finally:
        close_program(p)


def cpu_beside_keep(build, env, tmp, quick, seconds=20):
    """CPU over `seconds` of the 150 s 720p stream played through the bridge while another video
    (the same 115 MB file under another ID) is kept from the same host, against the same play with
    nothing kept; a fresh bridge each round, the rounds taking turns."""
    folder, store = os.path.join(tmp, "keep-beside"), os.path.join(tmp, "keep-beside-store")
    os.makedirs(folder, exist_ok=True)
    make_long_clip(folder, "both")
    site = MediaSite(folder, tmp, f"piece={10 << 20},rate={BESIDE_RATE}", shape="single")
    program = write_portable(os.path.join(tmp, "portable-keep"), os.path.join(build, "zembrin"), LONG_ID)
    cpu = {True: [], False: []}
    service_cpu = {True: [], False: []}
    try:
        for i in range(1 if quick else 3):
            for keeping in (True, False):
                bridge = store_bridge(build, site, store)
                try:
                    benv = dict(env, ZEMBRIN_FEED_ORIGIN=bridge.origin, ZEMBRIN_PLAYER_ORIGIN=bridge.origin)
                    c, s = play_with(program, benv, bridge, seconds, f"KeepSide{i:03d}" if keeping else None)
                    cpu[keeping].append(c)
                    service_cpu[keeping].append(s)
                finally:
                    bridge.stop()
                for name in os.listdir(store):  # the disk is shared
                    os.remove(os.path.join(store, name))
    finally:
        site.stop()
    log(f"play beside a keep: CPU s with {[round(c, 2) for c in cpu[True]]} without {[round(c, 2) for c in cpu[False]]}; "
        f"the service's with {[round(c, 2) for c in service_cpu[True]]} without {[round(c, 2) for c in service_cpu[False]]}")
    o, f = statistics.median(cpu[True]), statistics.median(cpu[False])
    n = len(cpu[True])
    row(f"CPU time over {seconds} s of a 720p play through the bridge, another video kept beside it (median of {n})",
        f"{o:.2f} s", f"{f:.2f} s (nothing kept)", o / f, "≤ 1.1", judge(o / f, 1.1))
    so, sf = statistics.median(service_cpu[True]), statistics.median(service_cpu[False])
    row(f"  for reference: the service's own CPU time in the same {seconds} s (median of {n})", f"{so:.2f} s",
        f"{sf:.2f} s (nothing kept)", so / sf if sf > 0 else None, "", "")


def keep_rows(build, env, tmp, service, ids, quick):
    load_kept(build, env, tmp, os.path.join(tmp, "catalog"), ids[:4] if quick else ids, 1 if quick else 10)
    seek_kept(build, env, tmp, 1 if quick else 2)
    keep_throughput(build, tmp, 1 if quick else 3)
    cpu_beside_keep(build, env, tmp, quick)
