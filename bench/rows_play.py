"""Memory and CPU while playing: the real program started as a user starts it, against mpv;
the long HD stream, with captions, and with picture and sound apart."""
import os
import shutil
import statistics
import subprocess
import time

from fixtures import (LONG_ID, MediaSite, Service, ended_why, log, make_long_clip, split_media, stderr_log,
                      wait_until, write_long_captions, write_portable)
from players import SAME_READ_AHEAD, close_program, play_mpv, play_ours, press_load, rss_kib
from table import judge, row


def memory_ours(program, env, service, vid, play_seconds):
    before = service.count(f"GET /v/{vid}?")
    with stderr_log(program) as err:
        p = subprocess.Popen([program], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=err, start_new_session=True)
    try:
        press_load(p, err)
        if not wait_until(lambda: service.count(f"GET /v/{vid}?") > before, 20):
            raise RuntimeError("the program did not request the movie after Load")
        time.sleep(play_seconds)
        if p.poll() is not None:
            raise RuntimeError(f"the program ended while playing ({ended_why(p, err)})")
        return rss_kib(p.pid)
    finally:
        close_program(p)


def memory_mpv(url, env, service, vid, play_seconds):
    before = service.count(f"GET /v/{vid}?")
    with stderr_log("mpv") as err:
        p = subprocess.Popen(["mpv", "--no-config", "--vo=gpu", "--gpu-context=x11egl", "--ao=null",
                              "--hwdec=no", "--loop-file=inf", "--really-quiet", url],
                             env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=err)
    try:
        if not wait_until(lambda: service.count(f"GET /v/{vid}?") > before, 20):
            raise RuntimeError("mpv did not request the movie")
        time.sleep(play_seconds)
        if p.poll() is not None:
            raise RuntimeError("mpv ended while playing")
        return rss_kib(p.pid)
    finally:
        p.terminate()
        p.wait(15)


def memory(program, env, service, vid, rounds, play_seconds):
    url = f"{service.origin}/v/{vid}?version=3&rel=0&autoplay=1&loop=1"  # the program's movie URL
    ours, floor = [], []
    for _ in range(rounds):
        ours.append(memory_ours(program, env, service, vid, play_seconds))
        floor.append(memory_mpv(url, env, service, vid, play_seconds))
    o, f = statistics.median(ours), statistics.median(floor)
    log(f"VmRSS KiB ours {ours} mpv {floor}")
    row(f"Resident memory after {play_seconds} s of play (median of {rounds})", f"{o / 1024:.0f} MiB",
        f"{f / 1024:.0f} MiB (mpv)", o / f, "≤ 1.3", judge(o / f, 1.3))


def long_stream(program, short_program, env, service, short_id, rounds, seconds=20):
    """Memory and CPU on a 150 s 720p stream: ours against mpv, and against ours on a short clip."""
    url = f"{service.origin}/v/{LONG_ID}?version=3&rel=0&autoplay=1&loop=1"
    short_url_id = short_id
    ours_rss, ours_cpu, short_rss, mpv_rss, mpv_cpu, shipped_cpu = [], [], [], [], [], []
    size = None
    for _ in range(rounds):
        rss, cpu, size = play_ours(program, env, service, LONG_ID, seconds)
        ours_rss.append(rss)
        ours_cpu.append(cpu)
        mpv_rss.append(play_mpv(url, env, service, LONG_ID, seconds)[0])
        # CPU at equal terms: the Player's size and the control's read-ahead (with mpv's default
        # 150 MiB it reads the whole stream at full speed early on, which is not decoding work).
        mpv_cpu.append(play_mpv(url, env, service, LONG_ID, seconds, size, SAME_READ_AHEAD)[1])
        # And as a user who picks mpv runs it: its own read-ahead, at the same window size.
        shipped_cpu.append(play_mpv(url, env, service, LONG_ID, seconds, size)[1])
        short_rss.append(play_ours(short_program, env, service, short_url_id, seconds)[0])
    log(f"long stream: VmRSS KiB ours {ours_rss} mpv {mpv_rss} ours-short {short_rss}; "
        f"CPU s ours {[round(c, 2) for c in ours_cpu]} mpv {[round(c, 2) for c in mpv_cpu]} "
        f"mpv as shipped {[round(c, 2) for c in shipped_cpu]} at {size}")
    o, m, sh = (statistics.median(x) / 1024 for x in (ours_rss, mpv_rss, short_rss))
    row(f"Resident memory after {seconds} s of a 150 s 720p 6 Mbit/s stream (median of {rounds})",
        f"{o:.0f} MiB", f"{m:.0f} MiB (mpv)", o / m, "≤ 0.75", judge(o / m, 0.75))
    row("  same, against ours on the short clip", f"{o:.0f} MiB (+{o - sh:.0f} MiB)", f"{sh:.0f} MiB (short)", None,
        "≤ +40 MiB", "yes" if o - sh <= 40 else "NO")
    oc, mc = statistics.median(ours_cpu), statistics.median(mpv_cpu)
    w, h = size if size else ("?", "?")
    row(f"CPU time over {seconds} s of the same stream, mpv's window {w}x{h}, same read-ahead (median of {rounds})",
        f"{oc:.2f} s", f"{mc:.2f} s (mpv)", oc / mc, "≤ 1.1", judge(oc / mc, 1.1))
    sc = statistics.median(shipped_cpu)
    row(f"  same, mpv as shipped (its own read-ahead), same window (median of {rounds})",
        f"{oc:.2f} s", f"{sc:.2f} s (mpv)", oc / sc, "≤ 1.1", judge(oc / sc, 1.1))


def long_stream_rows(build, env, tmp, short_id, quick):
    """A catalog and service of their own: the long clip beside a copy of the short one."""
    catalog = os.path.join(tmp, "catalog-long")
    os.makedirs(catalog)
    make_long_clip(catalog)
    shutil.copyfile(os.path.join(tmp, "catalog", short_id + ".mp4"), os.path.join(catalog, short_id + ".mp4"))
    service = Service(os.path.join(build, "zembrin-service"), ["--catalog", catalog])
    try:
        env = dict(env, ZEMBRIN_FEED_ORIGIN=service.origin, ZEMBRIN_PLAYER_ORIGIN=service.origin)
        program = write_portable(os.path.join(tmp, "portable-long"), os.path.join(build, "zembrin"), LONG_ID)
        short = write_portable(os.path.join(tmp, "portable-short"), os.path.join(build, "zembrin"), short_id)
        long_stream(program, short, env, service, short_id, 1 if quick else 3)
    finally:
        service.stop()


def captions_cpu(build, env, tmp, quick, seconds=20):
    """CPU over `seconds` of the long 720p stream, captions on (a cue every 2 s) against off: the
    same program, the same catalog, only Zembrin.ini's CAPTION differs."""
    catalog = os.path.join(tmp, "catalog-captions")
    os.makedirs(catalog)
    make_long_clip(catalog)
    write_long_captions(catalog)
    service = Service(os.path.join(build, "zembrin-service"), ["--catalog", catalog])
    try:
        env = dict(env, ZEMBRIN_FEED_ORIGIN=service.origin, ZEMBRIN_PLAYER_ORIGIN=service.origin)
        on = write_portable(os.path.join(tmp, "portable-captions-on"), os.path.join(build, "zembrin"), LONG_ID,
                            "CAPTION=on:ja:made\r\n")
        off = write_portable(os.path.join(tmp, "portable-captions-off"), os.path.join(build, "zembrin"), LONG_ID,
                             "CAPTION=off:ja:made\r\n")
        rounds = 1 if quick else 3
        on_cpu, off_cpu = [], []
        for _ in range(rounds):
            before = service.count(f"GET /v/{LONG_ID}?version=3&rel=0&autoplay=1&loop=1&zembrin-caption=0 ")
            on_cpu.append(play_ours(on, env, service, LONG_ID, seconds)[1])
            if service.count(f"GET /v/{LONG_ID}?version=3&rel=0&autoplay=1&loop=1&zembrin-caption=0 ") <= before:
                raise RuntimeError("the program with captions on never asked for them")
            off_cpu.append(play_ours(off, env, service, LONG_ID, seconds)[1])
        log(f"captions: CPU s on {[round(c, 2) for c in on_cpu]} off {[round(c, 2) for c in off_cpu]}")
        o, f = statistics.median(on_cpu), statistics.median(off_cpu)
        row(f"CPU time over {seconds} s of the 720p stream, captions on, a cue every 2 s (median of {rounds})",
            f"{o:.2f} s", f"{f:.2f} s (captions off)", o / f, "≤ 1.05", judge(o / f, 1.05))
    finally:
        service.stop()


def memory_split(build, env, tmp, quick, seconds=20):
    """Resident memory on the long HD stream as picture and sound apart: the program through the
    bridge against mpv through its hook, both on the same answer."""
    catalog = os.path.join(tmp, "catalog-long-split")
    os.makedirs(catalog)
    make_long_clip(catalog)
    split_media(os.path.join(catalog, LONG_ID + ".mp4"), os.path.join(tmp, "long-split"))
    site = MediaSite(os.path.join(tmp, "long-split"), tmp)
    bridge = site.bridge(build)
    ours, floor = [], []
    try:
        benv = dict(env, ZEMBRIN_FEED_ORIGIN=bridge.origin, ZEMBRIN_PLAYER_ORIGIN=bridge.origin)
        program = write_portable(os.path.join(tmp, "portable-split"), os.path.join(build, "zembrin"), LONG_ID)
        for _ in range(1 if quick else 3):
            ours.append(play_ours(program, benv, bridge, LONG_ID, seconds)[0])
            floor.append(play_mpv(f"{site.origin}/watch?v={LONG_ID}", env, None, LONG_ID, seconds,
                                  options=[f"--script-opts=ytdl_hook-ytdl_path={site.resolver}", "--ytdl=yes"])[0])
    finally:
        bridge.stop()
        site.stop()
    o, f = statistics.median(ours), statistics.median(floor)
    log(f"split long VmRSS KiB ours {ours} mpv {floor}")
    row(f"Resident memory, long HD stream apart, after {seconds} s (median of {len(ours)})", f"{o / 1024:.0f} MiB",
        f"{f / 1024:.0f} MiB (mpv + its hook)", o / f, "≤ 0.75", judge(o / f, 0.75))
