#!/usr/bin/env python3
"""Runs every benchmark of bench/ against its floor and prints one table.

Started by bench/run.sh inside one xvfb-run (QT_QPA_PLATFORM=xcb); stdlib only.
"""
import argparse
import contextlib
import json
import os
import re
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "service", "common"))
from handshake import read_port  # noqa: E402

ROWS = []  # (figure, ours, floor, ratio, goal, holds)


def row(figure, ours, floor="", ratio=None, goal="", holds=""):
    ROWS.append((figure, ours, floor, "" if ratio is None else f"{ratio:.2f}", goal, holds))


def judge(ratio, limit):
    return "yes" if ratio <= limit else "NO"


def log(*args):
    print(*args, file=sys.stderr, flush=True)


LOGS = {"dir": None, "count": 0}  # this run's folder for the standard error of what it starts


def stderr_log(who):
    """A new file in this run's log folder for the standard error of one run of `who`: pass it
    to subprocess and close it once the process has started. A program that dies (a signal
    before its window appears, say) leaves its reason there."""
    LOGS["count"] += 1
    return open(os.path.join(LOGS["dir"], f"{LOGS['count']:04d}-{os.path.basename(who)}.log"), "wb")


def ended_why(p, err):
    """How process p ended, with the log that holds its standard error."""
    return f"exit {p.returncode}, standard error in {err.name}"


class Service:
    """The local video service on a free loopback port, its request lines collected.

    mode: ["--catalog", DIR] or ["--bridge", ...]."""

    def __init__(self, binary, mode):
        with stderr_log(binary) as err:
            self.proc = subprocess.Popen([binary, "--port", "0"] + mode,
                                         stdout=subprocess.PIPE, stderr=err,
                                         stdin=subprocess.DEVNULL, text=True)
        port = read_port(self.proc.stdout)
        if port is None:
            raise RuntimeError(f"the service did not start: {mode} (exit {self.proc.poll()})")
        self.port = port
        self.origin = f"http://127.0.0.1:{self.port}"
        self.lines = []
        self.lock = threading.Lock()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            with self.lock:
                self.lines.append(line.rstrip("\n"))

    def count(self, text):
        with self.lock:
            return sum(text in l for l in self.lines)

    def stop(self):
        self.proc.terminate()
        self.proc.wait(10)


def make_catalog(folder, ids):
    os.makedirs(folder)
    clip = os.path.join(folder, "clip.mp4")
    # A demo clip: 10 s of 640x360 test pattern with a tone, H.264 + AAC in MP4.
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=640x360:rate=25",
                    "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-t", "10",
                    "-pix_fmt", "yuv420p", "-c:v", "libx264", "-preset", "veryfast", "-c:a", "aac",
                    "-shortest", clip], check=True)
    for i, vid in enumerate(ids):
        shutil.copyfile(clip, os.path.join(folder, vid + ".mp4"))
        with open(os.path.join(folder, vid + ".title"), "w", encoding="utf-8") as f:
            f.write(f"ベンチマーク用の動画 その{i}\n")
    os.remove(clip)


def write_portable(folder, program, video_id, settings=""):
    """A portable copy of the program with its settings (more lines of [SYSTEM] in `settings`)
    and a full 50-entry history."""
    os.makedirs(folder, exist_ok=True)
    shutil.copy2(program, os.path.join(folder, "zembrin"))
    with open(os.path.join(folder, "Zembrin.ini"), "w", encoding="utf-8", newline="") as f:
        f.write(f"[SYSTEM]\r\nVIDEOID={video_id}\r\n{settings}")
    with open(os.path.join(folder, "History.ini"), "w", encoding="utf-8", newline="") as f:
        f.write("[SYSTEM]\r\nCOUNT=50\r\n")
        for i in range(50):
            f.write(f"[ITEM{i}]\r\nVIDEOID=Hist{i:07d}\r\nTITLE=履歴の動画タイトル その{i}\r\n")
    return os.path.join(folder, "zembrin")


# ---------------------------------------------------------------- in-process
def history_benchmarks(build, quick):
    exe = os.path.join(build, "bench", "bench_history")
    out = subprocess.run([exe, "--benchmark_format=json",
                          f"--benchmark_min_time={0.05 if quick else 0.3}"],
                         check=True, capture_output=True, text=True).stdout
    results = {b["name"]: b for b in json.loads(out)["benchmarks"]}

    def us(name):
        return results[name]["real_time"]  # microseconds (the benchmarks' unit)

    def entries(name):
        return int(results[name]["entries"])

    def cpu_per_entry(name):
        return results[name]["cpu_time"] / entries(name)

    def show(label, name):
        row(label, f"{us(name):.0f} µs/call, {us(name) / entries(name):.2f} µs/entry")

    show("SaveHistory 50 entries", "BM_SaveHistory/50")
    show("SaveHistory 10,000 entries", "BM_SaveHistory/10000")
    for n in (50, 100, 1000, 5000, 10000):
        show(f"LoadHistory {n:,} entries", f"BM_LoadHistory/{n}")
    show("RefreshHistoryList 50 (+paint)", "BM_RefreshHistoryList/50/0")
    show("RefreshHistoryList 1,000 (+paint)", "BM_RefreshHistoryList/1000/0")
    show("RefreshHistoryList 10,000 (+paint)", "BM_RefreshHistoryList/10000/0")
    show("RefreshHistoryList 10,000, last row selected", "BM_RefreshHistoryList/10000/1")
    # Growth: CPU time per entry at 10,000 against 1,000. Linear work keeps the ratio
    # near 1 (cache misses lift it a little); quadratic work would make it about 10.
    for label, a, b in (("LoadHistory", "BM_LoadHistory/1000", "BM_LoadHistory/10000"),
                        ("SaveHistory", "BM_SaveHistory/1000", "BM_SaveHistory/10000"),
                        ("RefreshHistoryList", "BM_RefreshHistoryList/1000/0", "BM_RefreshHistoryList/10000/0")):
        r = cpu_per_entry(b) / cpu_per_entry(a)
        row(f"{label} growth: CPU µs/entry at 10,000 vs 1,000", f"{cpu_per_entry(b):.2f}",
            f"{cpu_per_entry(a):.2f}", r, "≤ 2 (linear)", judge(r, 2.0))


# ---------------------------------------------------------------- start-up
def time_to_shown(argv, env):
    t0 = time.monotonic_ns()
    # A session of its own: no controlling terminal, so debug output stays on our pipe.
    with stderr_log(argv[0]) as err:
        p = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=err,
                             stdin=subprocess.DEVNULL, env=env, start_new_session=True)
    out, _ = p.communicate(timeout=60)
    for line in out.decode(errors="replace").splitlines():
        if line.startswith("SHOWN "):
            return (int(line.split()[1]) - t0) / 1e6
    raise RuntimeError(f"{argv[0]} printed no SHOWN line ({ended_why(p, err)}): {out[-300:]!r}")


def startup(build, program, env, runs):
    env = dict(env, ZEMBRIN_CLOSE_AT_START="1", ZEMBRIN_STAMP_SHOWN="1")
    floor = os.path.join(build, "bench", "floor_startup")
    # Not a floor: the floor plus libmpv linked and a core started, to show what that costs.
    floor_mpv = os.path.join(build, "bench", "floor_startup_mpv")
    ours_t, floor_t, mpv_t = [], [], []
    for argv in ([program, "-Q472"], [floor], [floor_mpv]):
        time_to_shown(argv, env)  # warm the file cache
    for _ in range(runs):  # interleaved, so load on the machine hits all alike
        ours_t.append(time_to_shown([program, "-Q472"], env))
        floor_t.append(time_to_shown([floor], env))
        mpv_t.append(time_to_shown([floor_mpv], env))
    o, f, m = statistics.median(ours_t), statistics.median(floor_t), statistics.median(mpv_t)
    log(f"start-up ms ours {sorted(round(x) for x in ours_t)} floor {sorted(round(x) for x in floor_t)} "
        f"floor+libmpv {sorted(round(x) for x in mpv_t)}")
    row(f"Start-up to main window shown (median of {runs})", f"{o:.0f} ms", f"{f:.0f} ms", o / f,
        "≤ 1.3", judge(o / f, 1.3))
    # What the program paid while it linked libmpv and started its core before showing.
    row("  for reference: floor + libmpv linked, core started", f"{m:.0f} ms", f"{f:.0f} ms", m / f)


# ---------------------------------------------------------------- Load to first frame
def load_times(argv, env):
    with stderr_log(argv[0]) as err:
        done = subprocess.run(argv, stdout=subprocess.PIPE, stderr=err, text=True, env=env, timeout=300)
    if done.returncode != 0:
        raise RuntimeError(f"{argv[0]} failed ({ended_why(done, err)})")
    out = done.stdout
    times, size = [], None
    for line in out.splitlines():
        if line.startswith("LOAD "):
            times.append(float(line.split()[2]))
        elif line.startswith("PLAYER "):
            size = line.split()[1:3]
    return times, size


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


# ---------------------------------------------------------------- Load through the bridge
def mpv_ytdl_times(urls, env):
    """mpv with its own yt-dlp hook, idle, told to load each watch URL over its IPC socket;
    each timed from the loadfile command to its file-loaded event."""
    return mpv_load_times(urls, env, [f"--script-opts=ytdl_hook-ytdl_path={shutil.which('yt-dlp')}"])


@contextlib.contextmanager
def idle_mpv(env, options):
    """mpv, idle with a window, driven over its IPC socket: yields send(command list) and
    until(event name) (which returns that event's message)."""
    with tempfile.TemporaryDirectory(prefix="zembrin-mpv-") as tmp:
        sock_path = os.path.join(tmp, "ipc")
        with stderr_log("mpv") as err:
            p = subprocess.Popen(["mpv", "--no-config", "--idle=yes", "--force-window=yes", "--vo=gpu",
                                  "--gpu-context=x11egl", "--ao=null", "--hwdec=no", "--really-quiet",
                                  f"--input-ipc-server={sock_path}"] + list(options),
                                 env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=err)
        try:
            if not wait_until(lambda: os.path.exists(sock_path), 20):
                raise RuntimeError("mpv opened no IPC socket")
            s = socket.socket(socket.AF_UNIX)
            s.connect(sock_path)
            s.settimeout(60)
            reader = s.makefile("r", encoding="utf-8")

            def send(command):
                s.sendall((json.dumps({"command": command}) + "\n").encode())

            def until(event):
                while True:
                    message = json.loads(reader.readline())
                    if message.get("event") == event:
                        return message
                    if message.get("event") == "end-file" and message.get("reason") == "error":
                        raise RuntimeError("mpv could not open its file")
            yield send, until
        finally:
            p.terminate()
            p.wait(15)


def mpv_load_times(urls, env, options):
    """mpv, idle, told to load each URL over its IPC socket; each timed from the loadfile
    command to its file-loaded event (the first is a warm-up)."""
    with idle_mpv(env, options) as (send, until):
        times = []
        for i, url in enumerate(urls):
            time.sleep(0.3)
            t0 = time.monotonic_ns()
            send(["loadfile", url, "replace"])
            until("file-loaded")
            if i > 0:  # the first is a warm-up, as in the harness
                times.append((time.monotonic_ns() - t0) / 1e6)
        return times


def wait_warm(bridge, seconds=90):
    """Resolves made-up IDs until one is answered by a warm resolver (as a bridge started long
    before the Load would have it); the bridge's lines of these resolves are dropped."""
    end = time.monotonic() + seconds
    n = 0
    while time.monotonic() < end:
        n += 1
        vid = f"WarmUp{n:05d}"
        try:
            urllib.request.build_opener(urllib.request.ProxyHandler({})).open(
                f"{bridge.origin}/feeds/api/videos/{vid}", timeout=60).read()
        except OSError:
            pass  # unknown to the site: 404
        with bridge.lock:
            warm = any(l.startswith(f"RESOLVE {vid} ") and l.endswith(" warm") for l in bridge.lines)
        if warm:
            with bridge.lock:
                bridge.lines = [l for l in bridge.lines if "WarmUp" not in l]
            return
        time.sleep(0.2)
    raise RuntimeError("the bridge's resolver never became warm")


TYPE_AHEAD_MS = 1000  # the ID typed this long before Load


def load_through_bridge(build, env, site, ids, rounds):
    """Load to first frame with the program behind the bridge against mpv with its yt-dlp hook,
    both on the same local watch site; every Load pays one resolve (a fresh bridge each round,
    so nothing is kept from the last), through the bridge's warm resolver. Two ways: Load
    pressed as the ID lands in the box (the warm resolver alone), and the ID typed a second
    before Load (the title lookup made before Load, the bridge keeping that resolve)."""
    harness = os.path.join(build, "bench", "load_harness")
    watch = f"{site.origin}/watch?v={{id}}"
    ours = {0: [], TYPE_AHEAD_MS: []}
    floor_t = []
    for _ in range(rounds):
        for ahead in ours:
            bridge = Service(os.path.join(build, "zembrin-service"), ["--bridge", "--watch-url", watch])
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


# ---------------------------------------------------------------- a slow line
# The movie control's read-ahead, read from the one place that sets it, so mpv gets the same
# where the amount read ahead changes the work measured.
READ_AHEAD_OPTIONS = ("cache", "cache-secs", "demuxer-max-bytes", "demuxer-max-back-bytes")


def engine_read_ahead():
    """mpv options for the read-ahead the program's engine sets (ReadAheadOptions() in
    src/player/CoreOptions.cpp: {"cache-secs", "30"} and the like); an error when one of them
    is not set there once, that way."""
    path = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "src", "player", "CoreOptions.cpp")
    with open(path, encoding="utf-8") as f:
        text = f.read()
    body = re.search(r"ReadAheadOptions\(\) \{(.*?)\n\}", text, re.S)
    found = {}
    for option, value in re.findall(r'\{"([a-z-]+)",\s*"([^"]*)"\}', body.group(1) if body else ""):
        found.setdefault(option, []).append(value)
    unclear = [o for o in READ_AHEAD_OPTIONS if len(found.get(o, [])) != 1]
    if unclear:
        raise RuntimeError(f"ReadAheadOptions() in {path} does not set {', '.join(unclear)} once")
    return [f"--{o}={found[o][0]}" for o in READ_AHEAD_OPTIONS]


SAME_READ_AHEAD = engine_read_ahead()


class DelayProxy:
    """bench/delay_proxy.py in front of `port`: every byte `delay_ms` late each way."""

    def __init__(self, port, delay_ms):
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "delay_proxy.py")
        self.proc = subprocess.Popen([sys.executable, script, str(port), str(delay_ms)], stdout=subprocess.PIPE,
                                     stdin=subprocess.DEVNULL, text=True)
        first = self.proc.stdout.readline().strip()
        if not first.isdigit():
            raise RuntimeError(f"the delaying proxy did not start (exit {self.proc.poll()})")
        self.origin = f"http://127.0.0.1:{first}"

    def stop(self):
        self.proc.terminate()
        self.proc.wait(10)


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


# ---------------------------------------------------------------- memory
def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError("no VmRSS")


def wait_until(cond, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if cond():
            return True
        time.sleep(0.05)
    return cond()


def press_load(p=None, err=None):
    """The program's VideoID box holds the ID from Zembrin.ini and has the focus once its main
    window shows: Tab to Load and press it. err: the log of the program's standard error."""
    if not wait_until(lambda: (p is not None and p.poll() is not None) or
                      subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Zembrin$"],
                                     capture_output=True).returncode == 0, 60):
        shown = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."], capture_output=True,
                               text=True).stdout.split()
        names = [subprocess.run(["xdotool", "getwindowname", w], capture_output=True, text=True).stdout.strip()
                 for w in shown]
        raise RuntimeError(f"the main window did not appear; windows shown: {names}")
    if p is not None and p.poll() is not None:
        raise RuntimeError("the program ended before its main window appeared (" +
                           (ended_why(p, err) if err else f"exit {p.returncode}") + ")")
    wid = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Zembrin$"],
                         capture_output=True, text=True).stdout.split()[0]
    subprocess.run(["xdotool", "windowfocus", wid], capture_output=True)
    time.sleep(0.3)
    subprocess.run(["xdotool", "key", "Tab", "space"], check=True)


def close_program(p):
    p.send_signal(signal.SIGTERM)  # closes the window as its close box does
    try:
        p.wait(15)
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()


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


# ---------------------------------------------------------------- a long HD stream
LONG_ID = "BenchLong72"  # 11 characters, as a video ID has


def make_long_clip(folder, vid=LONG_ID):
    """150 s of 1280x720 H.264 at 6 Mbit/s with AAC, index at the front, as a service would
    stream it."""
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25",
                    "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-t", "150",
                    "-c:v", "libx264", "-preset", "ultrafast", "-b:v", "6M", "-maxrate", "6M", "-bufsize", "6M",
                    "-g", "50", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "128k", "-movflags", "+faststart",
                    os.path.join(folder, vid + ".mp4")], check=True)
    with open(os.path.join(folder, vid + ".title"), "w", encoding="utf-8") as f:
        f.write("長い HD の動画\n")


def cpu_seconds(pid):
    """User + system CPU time of the whole process (all its threads) so far."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def window_size(pid, name, tries=100):
    """Width and height of the visible window of that name (or of that process)."""
    args = ["--name", f"^{name}$"] if name else ["--pid", str(pid)]
    for _ in range(tries):
        ids = subprocess.run(["xdotool", "search", "--onlyvisible"] + args, capture_output=True,
                             text=True).stdout.split()
        if ids:
            out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", ids[-1]], capture_output=True,
                                 text=True).stdout
            geo = dict(line.split("=", 1) for line in out.split())
            return int(geo["WIDTH"]), int(geo["HEIGHT"])
        time.sleep(0.1)
    return None


CPU_SETTLE = 3  # seconds of play before CPU is counted: both players past their start


def play_and_sample(p, started, seconds, who):
    """Waits until `started()`, takes VmRSS `seconds` later and CPU time over `seconds` from
    CPU_SETTLE after the start. The start is seen differently for each player (ours when the
    title lookup answers, mpv when its window appears), so the CPU count starts only once
    both play steadily, not at the file's opening and first read-ahead. (The service logs a
    movie request only once its response ends, which with a bounded read-ahead is long
    after play starts: the start is seen otherwise.)"""
    if not wait_until(started, 60):  # generous: the bench machine may be loaded
        raise RuntimeError(f"{who} did not start playing")
    t0 = time.monotonic()
    time.sleep(CPU_SETTLE)
    c0 = cpu_seconds(p.pid)
    time.sleep(max(0.0, t0 + seconds - time.monotonic()))
    rss = rss_kib(p.pid)
    time.sleep(max(0.0, t0 + CPU_SETTLE + seconds - time.monotonic()))
    if p.poll() is not None:
        raise RuntimeError(f"{who} ended while playing")
    return rss, cpu_seconds(p.pid) - c0


def play_ours(program, env, service, vid, seconds):
    """The real program playing `vid` (its Zembrin.ini holds it) for `seconds` after Load:
    (VmRSS KiB, CPU s, Player size)."""
    before = service.count(f"GET /feeds/api/videos/{vid} ")
    with stderr_log(program) as err:
        p = subprocess.Popen([program], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=err, start_new_session=True)
    try:
        press_load(p, err)
        # The title lookup answered: the Player loads the movie at once.
        rss, cpu = play_and_sample(p, lambda: service.count(f"GET /feeds/api/videos/{vid} ") > before, seconds,
                                   "the program")
        return rss, cpu, window_size(p.pid, "Player")
    finally:
        close_program(p)


def play_mpv(url, env, service, vid, seconds, size=None, options=()):
    """mpv with its default options (no config, no audio out, as the memory row), its window
    `size` and any other `options` when given: (VmRSS KiB, CPU s)."""
    geometry = [f"--geometry={size[0]}x{size[1]}"] if size else []
    with stderr_log("mpv") as err:
        p = subprocess.Popen(["mpv", "--no-config", "--vo=gpu", "--gpu-context=x11egl", "--ao=null", "--hwdec=no",
                              "--loop-file=inf", "--really-quiet"] + geometry + list(options) + [url],
                             env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=err)
    try:
        # mpv opens its window once the video is configured.
        rss, cpu = play_and_sample(p, lambda: window_size(p.pid, None, tries=1) is not None, seconds, "mpv")
        if size:
            got = window_size(p.pid, None)
            if got and got != tuple(size):
                log(f"mpv window {got}, asked {size}")
        return rss, cpu
    finally:
        p.terminate()
        p.wait(15)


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


def write_long_captions(folder, vid=LONG_ID, seconds=150):
    """A Japanese caption for the long clip: a new two-line cue every 2 s, as a lecture's."""
    with open(os.path.join(folder, vid + ".ja.vtt"), "w", encoding="utf-8") as f:
        f.write("WEBVTT\n\n")
        for i in range(0, seconds, 2):
            f.write(f"00:{i // 60:02d}:{i % 60:02d}.000 --> 00:{(i + 2) // 60:02d}:{(i + 2) % 60:02d}.000\n"
                    f"字幕の {i // 2 + 1} 行目です\n<i>二行目</i>も表示されます\n\n")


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


# ---------------------------------------------------------------- picture and sound apart
SITE = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tests", "service", "media_site.py")


class MediaSite:
    """tests/service/media_site.py serving video.mp4 and audio.m4a of a folder, with a stand-in
    resolver that prints the live service's JSON of the two apart."""

    def __init__(self, folder, tmp, habits="", shape="split"):
        with stderr_log(SITE) as err:
            self.proc = subprocess.Popen([sys.executable, SITE, folder, "0", "ok", habits], stdout=subprocess.PIPE,
                                         stderr=err, stdin=subprocess.DEVNULL, text=True)
        self.origin = f"http://127.0.0.1:{int(self.proc.stdout.readline())}"
        threading.Thread(target=lambda: [None for _ in self.proc.stdout], daemon=True).start()
        self.resolver = os.path.join(tmp, f"standin-{os.path.basename(folder)}-{shape}-{habits.replace(',', '_')}")
        with open(self.resolver, "w") as f:
            f.write(f"#!/bin/bash\nexec {sys.executable} '{SITE}' --resolve '{self.origin}' {shape} 'ベンチ' \"$@\"\n")
        os.chmod(self.resolver, 0o755)

    def bridge(self, build):
        """A bridge-mode service whose resolver is this site's stand-in."""
        return Service(os.path.join(build, "zembrin-service"),
                       ["--bridge", "--watch-url", f"{self.origin}/watch?v={{id}}", "--resolver", self.resolver])

    def direct(self, name):
        """An address of the site's file name, fresh from the site."""
        token = urllib.request.urlopen(self.origin + "/issue", timeout=10).read().decode().split()[0]
        return f"{self.origin}/m/{token}/{name}"

    def stop(self):
        self.proc.terminate()
        self.proc.wait(10)


def split_media(source, folder):
    """The source's picture and sound as two files, as the live service serves HD."""
    os.makedirs(folder)
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", source, "-an", "-c", "copy", "-movflags", "+faststart",
                    os.path.join(folder, "video.mp4")], check=True)
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", source, "-vn", "-c", "copy", "-movflags", "+faststart",
                    os.path.join(folder, "audio.m4a")], check=True)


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


def load_held_back(build, env, tmp, ids, rounds):
    """Load to first frame of videos the host holds back 4 s (the live service's pre-roll), each ID
    typed 5 s before Load, against the same videos with no wait: the lookup before Load starts the
    clock, so the wait is over by Load."""
    folder = os.path.join(tmp, "split")
    if not os.path.isdir(folder):
        split_media(os.path.join(tmp, "catalog", ids[0] + ".mp4"), folder)
    harness = os.path.join(build, "bench", "load_harness")
    times = {}
    for habits in ("wait=4", ""):
        site = MediaSite(folder, tmp, habits)
        times[habits] = []
        try:
            for _ in range(rounds):
                bridge = site.bridge(build)
                try:
                    benv = dict(env, ZEMBRIN_FEED_ORIGIN=bridge.origin, ZEMBRIN_PLAYER_ORIGIN=bridge.origin,
                                BENCH_TYPE_AHEAD_MS="5000")
                    times[habits] += load_times([harness] + ids, benv)[0]
                finally:
                    bridge.stop()
        finally:
            site.stop()
    o, f = statistics.median(times["wait=4"]), statistics.median(times[""])
    log(f"held-back load ms ours {sorted(round(x) for x in times['wait=4'])} no wait {sorted(round(x) for x in times[''])}")
    row(f"Load, media held back 4 s, ID typed 5 s before Load (median of {len(times['wait=4'])})", f"{o:.0f} ms",
        f"{f:.0f} ms (no wait)", o / f, "≤ 1.1", judge(o / f, 1.1))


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
            n, t = read_all(plain.direct("both.mp4"))
            floor.append(n / t)
    finally:
        bridge.stop()
        throttled.stop()
        plain.stop()
    o, f = statistics.median(ours), statistics.median(floor)
    log(f"relay MB/s ours {[round(x / 1e6) for x in ours]} direct {[round(x / 1e6) for x in floor]}")
    row(f"Relay throughput, 10 MiB pieces from a throttling host, 100 Mbit/s line (median of {len(ours)})",
        f"{o / 1e6:.1f} MB/s", f"{f / 1e6:.1f} MB/s (one request, no throttle)", o / f, "≥ 0.95", judge(f / o, 1 / 0.95))


def mpv_seek_times(path, env, fraction, runs, size):
    """mpv opening the file itself, its window the Player's size; each run timed from the seek
    command to its playback-restart."""
    with idle_mpv(env, [f"--geometry={size[0]}x{size[1]}", "--autofit="]) as (send, until):
        times = []
        for i in range(runs + 1):
            send(["loadfile", path, "replace"])
            until("playback-restart")
            time.sleep(1.5)
            t0 = time.monotonic_ns()
            send(["seek", str(fraction * 100), "absolute-percent+exact"])
            until("playback-restart")
            if i > 0:
                times.append((time.monotonic_ns() - t0) / 1e6)
        return times


def seek_in_pieces(build, env, tmp, rounds):
    """A seek to 80 % of a 60 s 1080p stream, played through the bridge from a host that
    throttles long requests (so the relay asks in 10 MiB pieces), to its first frame there;
    against mpv reading the file itself."""
    folder = os.path.join(tmp, "hd")
    os.makedirs(folder, exist_ok=True)
    clip = os.path.join(folder, "both.mp4")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30",
                    "-f", "lavfi", "-i", "sine=frequency=440", "-t", "60", "-c:v", "libx264", "-preset", "ultrafast",
                    "-b:v", "8M", "-g", "60", "-pix_fmt", "yuv420p", "-c:a", "aac", "-movflags", "+faststart", clip],
                   check=True)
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


# ---------------------------------------------------------------- search by words
# The stand-in yt_dlp package of the search rows: yt-dlp's flat search as media_site.py answers
# it, in the calls the warm resolver makes, so the bridge keeps it warm as it keeps yt-dlp.
SEARCH_STANDIN = """import json, sys
sys.path.insert(0, {site_dir!r})
from media_site import flat_search

def parse_options(argv):
    return None, None, [argv[argv.index("--") + 1] if "--" in argv else ""], {{}}

class YoutubeDL:
    def __init__(self, opts):
        pass
    def __enter__(self):
        return self
    def __exit__(self, *args):
        return False
    def download(self, urls):
        print(json.dumps(flat_search({origin!r}, urls[0])))
        return 0

def main():
    if "--version" in sys.argv:
        print("2023.01.01")
        return 0
    return YoutubeDL({{}}).download(parse_options(sys.argv[1:])[2])
"""


def search_rows(build, env, tmp, rounds):
    """Words to the first result shown through the bridge (the stand-in kept warm), against the
    same stand-in run cold as `yt-dlp --flat-playlist -J -- "ytsearch20:..."` runs; and the
    search window's paint with 20 rows and their pictures."""
    folder = os.path.join(tmp, "search-site")
    os.makedirs(folder)
    for n in range(20):
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", f"testsrc=size=320x180:rate=1",
                        "-frames:v", "1", "-vf", f"hue=h={n * 18}", os.path.join(folder, f"found{n}.jpg")], check=True)
    with stderr_log(SITE) as err:
        site = subprocess.Popen([sys.executable, SITE, folder, "0", "ok"], stdout=subprocess.PIPE, stderr=err,
                                stdin=subprocess.DEVNULL, text=True)
    origin = f"http://127.0.0.1:{int(site.stdout.readline())}"
    threading.Thread(target=lambda: [None for _ in site.stdout], daemon=True).start()
    standin = os.path.join(tmp, "search-standin")
    os.makedirs(os.path.join(standin, "yt_dlp"))
    with open(os.path.join(standin, "yt_dlp", "__init__.py"), "w") as f:
        f.write(SEARCH_STANDIN.format(site_dir=os.path.dirname(SITE), origin=origin))
    resolver = os.path.join(standin, "resolver")
    with open(resolver, "w") as f:
        f.write(f"#!{sys.executable}\nimport sys\nfrom yt_dlp import main\nsys.exit(main())\n")
    os.chmod(resolver, 0o755)
    harness = os.path.join(build, "bench", "search_harness")
    first, paint, cold = [], [], []
    try:
        for r in range(rounds):
            bridge = Service(os.path.join(build, "zembrin-service"),
                             ["--bridge", "--watch-url", f"{origin}/watch?v={{id}}", "--resolver", resolver])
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
        site.terminate()
        site.wait(10)
    o, f = statistics.median(first), statistics.median(cold)
    log(f"search ms ours {sorted(round(x, 1) for x in first)} cold {sorted(round(x, 1) for x in cold)}")
    row(f"Words to first result shown, through the bridge (median of {len(first)})", f"{o:.1f} ms",
        f"{f:.1f} ms (the stand-in run cold)", o / f, "≤ 0.3", judge(o / f, 0.3))
    p = statistics.median(paint)
    log(f"search window paint ms {sorted(round(x, 2) for x in paint)}")
    row(f"Search window, 20 rows with pictures: paint (median of {len(paint)})", f"{p:.2f} ms", "", None,
        "≤ 16 ms", "yes" if p <= 16 else "NO")


# ---------------------------------------------------------------- picture quality
def quality_switch(build, env, tmp, rounds):
    """A switch of the playing movie from 360p to 1080p, to its picture at the same place (the
    bridge answers the new cap from the Load's kept resolve, the movie opens there), against a cold Load of the
    1080p stream through the same bridge (its title lookup's resolve, its movie) to its first
    picture; picture and sound apart, as the live service serves HD."""
    folder = os.path.join(tmp, "heights")
    os.makedirs(folder, exist_ok=True)
    for h, rate in ((360, "1M"), (1080, "6M")):
        subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                        f"testsrc2=size={h * 16 // 9}x{h}:rate=30", "-t", "40", "-c:v", "libx264", "-preset",
                        "ultrafast", "-b:v", rate, "-g", "60", "-pix_fmt", "yuv420p", "-an", "-movflags", "+faststart",
                        os.path.join(folder, f"video{h}.mp4")], check=True)
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440", "-t", "40",
                    "-c:a", "aac", "-movflags", "+faststart", os.path.join(folder, "audio.m4a")], check=True)
    site = MediaSite(folder, tmp, shape="heights:360,1080")
    harness = os.path.join(build, "bench", "load_harness")
    ids = [f"Quality{i:04d}" for i in range(10)]  # pairs: a cold Load, a switch; the first pair warms up
    cold, switch = [], []
    kept = resolves = 0
    try:
        for _ in range(rounds):
            bridge = site.bridge(build)
            try:
                benv = dict(env, ZEMBRIN_FEED_ORIGIN=bridge.origin, ZEMBRIN_PLAYER_ORIGIN=bridge.origin,
                            BENCH_QUALITY_SWITCH="360,1080")
                with stderr_log(harness) as err:
                    out = subprocess.run([harness] + ids, stdout=subprocess.PIPE, stderr=err, text=True, env=benv,
                                         timeout=300)
                if out.returncode != 0:
                    raise RuntimeError(f"{harness} failed ({ended_why(out, err)})")
                for line in out.stdout.splitlines():
                    fields = line.split()
                    if fields[0] == "COLD":
                        cold.append(float(fields[2]))
                    elif fields[0] == "SWITCH":
                        switch.append(float(fields[2]))
                        if abs(float(fields[4]) - float(fields[3])) > 1.5:
                            raise RuntimeError(f"the switch did not keep the place: {line}")
                if bridge.count("zembrin-height=1080") == 0:
                    raise RuntimeError("the program never asked the bridge for 1080 lines")
                kept += bridge.count("KEPT ")
                resolves += bridge.count("RESOLVE ")
            finally:
                bridge.stop()
    finally:
        site.stop()
    o, f = statistics.median(switch), statistics.median(cold)
    log(f"quality switch ms {sorted(round(x) for x in switch)} cold 1080p load {sorted(round(x) for x in cold)}")
    log(f"bridge: {resolves} resolves, {kept} answers from a kept resolve, for {len(ids) * rounds} Loads and "
        f"{len(ids) // 2 * rounds} switches")
    row(f"Quality switch 360p to 1080p, picture back at the same place, through the bridge (median of {len(switch)})",
        f"{o:.0f} ms", f"{f:.0f} ms (cold Load of the 1080p stream)", o / f, "≤ 0.6", judge(o / f, 0.6))


def stamp():
    """What was measured and when: the commit (-dirty with uncommitted changes) and the date."""
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    git = lambda *a: subprocess.run(["git", "-C", root, *a], capture_output=True, text=True).stdout.strip()
    commit = git("rev-parse", "--short", "HEAD") or "unknown"
    if git("status", "--porcelain", "--untracked-files=no"):
        commit += "-dirty"
    return f"Measured at commit {commit} on {time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())}."


def print_table(measured):
    print(measured)
    print()
    head = ("figure", "ours", "floor", "ratio", "goal", "holds?")
    widths = [max(len(str(r[i])) for r in ROWS + [head]) for i in range(len(head))]
    line = lambda r: "| " + " | ".join(str(c).ljust(w) for c, w in zip(r, widths)) + " |"
    print(line(head))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for r in ROWS:
        print(line(r))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--quick", action="store_true", help="fewer repetitions, for a smoke run")
    ap.add_argument("--only", help="run only this part: history, startup, load, bridge, slow, memory, long, captions, split, splitmemory, "
                    "start, pieces, seek, search, quality")
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    quick = args.quick
    measured = stamp()  # the tree as it was built for this run
    # Kept after the run, one folder per run: the standard error of every process it started.
    LOGS["dir"] = os.path.join(build, "bench-logs", time.strftime("%Y%m%d-%H%M%S", time.gmtime()))
    os.makedirs(LOGS["dir"], exist_ok=True)
    log(f"standard error of each process started: {LOGS['dir']}")

    with tempfile.TemporaryDirectory(prefix="zembrin-bench-") as tmp:
        ids = [f"BenchClip{i:02d}" for i in range(1, 13)]
        make_catalog(os.path.join(tmp, "catalog"), ids)
        service = Service(os.path.join(build, "zembrin-service"), ["--catalog", os.path.join(tmp, "catalog")])
        try:
            env = dict(os.environ, QT_QPA_PLATFORM="xcb", ZEMBRIN_FEED_ORIGIN=service.origin,
                       ZEMBRIN_PLAYER_ORIGIN=service.origin, ZEMBRIN_NO_AUDIO="1",
                       no_proxy="127.0.0.1", NO_PROXY="127.0.0.1", LC_ALL="C.UTF-8")
            program = write_portable(os.path.join(tmp, "portable"), os.path.join(build, "zembrin"), ids[0])

            parts = {
                "history": lambda: history_benchmarks(build, quick),
                "startup": lambda: startup(build, program, env, 5 if quick else 15),
                "load": lambda: load_to_first_frame(build, env, ids[:4] if quick else ids, 1 if quick else 10),
                "bridge": lambda: load_through_bridge(build, env, service, ids[:4] if quick else ids,
                                                      1 if quick else 2),
                "slow": lambda: slow_line(build, env, service, ids[:4] if quick else ids, 1 if quick else 2),
                "memory": lambda: memory(program, env, service, ids[0], 1 if quick else 3, 5),
                "long": lambda: long_stream_rows(build, env, tmp, ids[0], quick),
                "captions": lambda: captions_cpu(build, env, tmp, quick),
                "split": lambda: load_split(build, env, tmp, ids[:4] if quick else ids, 1 if quick else 4),
                "splitmemory": lambda: memory_split(build, env, tmp, quick),
                "start": lambda: load_held_back(build, env, tmp, ids[:4], 1 if quick else 2),
                "pieces": lambda: relay_in_pieces(build, tmp, 1 if quick else 3),
                "seek": lambda: seek_in_pieces(build, env, tmp, 1 if quick else 2),
                "search": lambda: search_rows(build, env, tmp, 1 if quick else 3),
                "quality": lambda: quality_switch(build, env, tmp, 1 if quick else 3),
            }
            if args.only and args.only not in parts:
                ap.error(f"--only takes one of {', '.join(parts)}")
            for name, run in parts.items():
                if not args.only or args.only == name:
                    log(f"{name} ...")
                    run()
        finally:
            service.stop()
    print_table(measured)


if __name__ == "__main__":
    main()
