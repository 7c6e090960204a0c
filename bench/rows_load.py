"""Load to first frame: from the catalog service, through the bridge (against mpv with its yt-dlp
hook), on a slow line, and with picture and sound apart."""
import os
import statistics

from fixtures import DelayProxy, MediaSite, Service, log, split_media, wait_warm
from players import SAME_READ_AHEAD, load_times, mpv_load_times, mpv_ytdl_times
from table import judge, row


def load_to_first_frame(build, env, ids, rounds):
    harness = os.path.join(build, "bench", "load_harness")
    floor = os.path.join(build, "bench", "floor_load")
    ours_t, floor_t = [], []
    for _ in range(rounds):
        t, size = load_times([harness] + ids, env)
        ours_t += t
        fenv = dict(env, BENCH_PLAYER_W=size[0], BENCH_PLAYER_H=size[1]) if size else env
        floor_t += load_times([floor] + ids, fenv)[0]
    o, f = statistics.median(ours_t), statistics.median(floor_t)
    log(f"load ms ours {sorted(round(x) for x in ours_t)} floor {sorted(round(x) for x in floor_t)}")
    row(f"Load to playback started (median of {len(ours_t)})", f"{o:.1f} ms", f"{f:.1f} ms", o / f,
        "≤ 1.2", judge(o / f, 1.2))


TYPE_AHEAD_MS = 1000  # the ID typed this long before Load


def load_through_bridge(build, env, bridge_mode, ids, rounds):
    """Load to first frame with the program behind the bridge against mpv with its yt-dlp hook,
    both on the same local watch site; every Load pays one resolve (a fresh bridge each round,
    so nothing is kept from the last), through the bridge's warm resolver. Two ways: Load
    pressed as the ID lands in the box (the warm resolver alone), and the ID typed a second
    before Load (the title lookup made before Load, the bridge keeping that resolve).
    bridge_mode: the service's options, its --watch-url the local site's watch page."""
    watch = bridge_mode[bridge_mode.index("--watch-url") + 1]
    harness = os.path.join(build, "bench", "load_harness")
    ours = {0: [], TYPE_AHEAD_MS: []}
    floor_t = []
    for _ in range(rounds):
        for ahead in ours:
            bridge = Service(os.path.join(build, "zembrin-service"), bridge_mode)
            try:
                wait_warm(bridge)
                benv = dict(env, ZEMBRIN_FEED_ORIGIN=bridge.origin, ZEMBRIN_PLAYER_ORIGIN=bridge.origin)
                if ahead:
                    benv["BENCH_TYPE_AHEAD_MS"] = str(ahead)
                ours[ahead] += load_times([harness] + ids, benv)[0]
                with bridge.lock:
                    resolves = [l.split()[3] + (" warm" if l.endswith(" warm") else "")
                                for l in bridge.lines if l.startswith("RESOLVE ")]
                if len(resolves) != len(ids):
                    raise RuntimeError(f"{len(resolves)} resolves for {len(ids)} loads")
                log(f"bridge resolves (typed {ahead} ms ahead) took {', '.join(resolves)}")
            finally:
                bridge.stop()
        floor_t += mpv_ytdl_times([watch.replace("{id}", i) for i in ids], env)
    f = statistics.median(floor_t)
    log(f"bridge load ms at once {sorted(round(x) for x in ours[0])} typed ahead "
        f"{sorted(round(x) for x in ours[TYPE_AHEAD_MS])} mpv+yt-dlp {sorted(round(x) for x in floor_t)}")
    o = statistics.median(ours[0])
    row(f"Load to playback through the bridge, Load at once (median of {len(ours[0])})", f"{o:.0f} ms",
        f"{f:.0f} ms (mpv + yt-dlp)", o / f, "≤ 0.6", judge(o / f, 0.6))
    o = statistics.median(ours[TYPE_AHEAD_MS])
    row(f"  same, the ID typed {TYPE_AHEAD_MS / 1000:g} s before Load (median of {len(ours[TYPE_AHEAD_MS])})",
        f"{o:.0f} ms", f"{f:.0f} ms (mpv + yt-dlp)", o / f, "≤ 0.25", judge(o / f, 0.25))


def slow_line(build, env, service, ids, rounds, delay_ms=100):
    """Load to first frame with `delay_ms` added each way between the program and the service
    (the title lookup and the movie both cross it), against mpv loading the same movie URL
    through the same proxy."""
    harness = os.path.join(build, "bench", "load_harness")
    proxy = DelayProxy(service.port, delay_ms)
    try:
        senv = dict(env, ZEMBRIN_FEED_ORIGIN=proxy.origin, ZEMBRIN_PLAYER_ORIGIN=proxy.origin)
        urls = [f"{proxy.origin}/v/{i}?version=3&rel=0&autoplay=1&loop=1" for i in ids]  # the program's movie URL
        ours_t, ahead_t, floor_t = [], [], []
        for _ in range(rounds):
            ours_t += load_times([harness] + ids, senv)[0]
            ahead_t += load_times([harness] + ids, dict(senv, BENCH_TYPE_AHEAD_MS=str(TYPE_AHEAD_MS)))[0]
            # No yt-dlp hook: these are plain media URLs, as the program plays them.
            floor_t += mpv_load_times(urls, env, ["--ytdl=no"] + SAME_READ_AHEAD)
    finally:
        proxy.stop()
    o, f = statistics.median(ours_t), statistics.median(floor_t)
    a = statistics.median(ahead_t)
    log(f"slow line load ms ours {sorted(round(x) for x in ours_t)} typed ahead {sorted(round(x) for x in ahead_t)} "
        f"mpv {sorted(round(x) for x in floor_t)}")
    row(f"Load to playback, {delay_ms} ms each way, Load at once (median of {len(ours_t)})", f"{o:.0f} ms",
        f"{f:.0f} ms (mpv)", o / f, "≤ 1.1", judge(o / f, 1.1))
    row(f"  same, the ID typed {TYPE_AHEAD_MS / 1000:g} s before Load (median of {len(ahead_t)})", f"{a:.0f} ms",
        f"{f:.0f} ms (mpv)", a / f, "≤ 1.1", judge(a / f, 1.1))


def load_split(build, env, tmp, ids, rounds):
    """Load to first frame of a video whose picture and sound come apart: the program through the
    bridge against mpv given the same resolver answer through its own hook."""
    split_media(os.path.join(tmp, "catalog", ids[0] + ".mp4"), os.path.join(tmp, "split"))
    site = MediaSite(os.path.join(tmp, "split"), tmp)
    harness = os.path.join(build, "bench", "load_harness")
    watch = f"{site.origin}/watch?v={{id}}"
    ours_t, floor_t = [], []
    try:
        for _ in range(rounds):
            bridge = site.bridge(build)
            try:
                benv = dict(env, ZEMBRIN_FEED_ORIGIN=bridge.origin, ZEMBRIN_PLAYER_ORIGIN=bridge.origin)
                ours_t += load_times([harness] + ids, benv)[0]
                if bridge.count("zembrin-stream=audio") == 0:
                    raise RuntimeError("the program never asked for the sound")
                with bridge.lock:
                    log("split resolves took " + ", ".join(l.split()[3] for l in bridge.lines if l.startswith("RESOLVE ")))
            finally:
                bridge.stop()
            floor_t += mpv_load_times([watch.replace("{id}", i) for i in ids], env,
                                      [f"--script-opts=ytdl_hook-ytdl_path={site.resolver}"])
    finally:
        site.stop()
    o, f = statistics.median(ours_t), statistics.median(floor_t)
    log(f"split load ms ours {sorted(round(x) for x in ours_t)} mpv {sorted(round(x) for x in floor_t)}")
    row(f"Load to playback, picture and sound apart, through the bridge (median of {len(ours_t)})", f"{o:.0f} ms",
        f"{f:.0f} ms (mpv + its hook)", o / f, "≤ 1.1", judge(o / f, 1.1))
