"""Driving the players: the program (its harnesses, or the real process with keys) and mpv, and
what is read of them (times, resident memory, CPU time, window sizes)."""
import contextlib
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import time

from fixtures import ROOT, ended_why, log, stderr_log, wait_until


def load_output(argv, env):
    """What a Load harness printed (its lines: "PLAYER <w> <h>", "LOAD <id> <ms>", "AT <id> <Unix
    time of the Load>" and the like)."""
    with stderr_log(argv[0]) as err:
        done = subprocess.run(argv, stdout=subprocess.PIPE, stderr=err, text=True, env=env, timeout=300)
    if done.returncode != 0:
        raise RuntimeError(f"{argv[0]} failed ({ended_why(done, err)})")
    return done.stdout.splitlines()


def load_times(argv, env):
    times, size = [], None
    for line in load_output(argv, env):
        if line.startswith("LOAD "):
            times.append(float(line.split()[2]))
        elif line.startswith("PLAYER "):
            size = line.split()[1:3]
    return times, size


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


def mpv_ytdl_times(urls, env):
    """mpv with its own yt-dlp hook, idle, told to load each watch URL over its IPC socket;
    each timed from the loadfile command to its file-loaded event."""
    return mpv_load_times(urls, env, [f"--script-opts=ytdl_hook-ytdl_path={shutil.which('yt-dlp')}"])


# The movie control's read-ahead, read from the one place that sets it, so mpv gets the same
# where the amount read ahead changes the work measured.
READ_AHEAD_OPTIONS = ("cache", "cache-secs", "demuxer-max-bytes", "demuxer-max-back-bytes")


def engine_read_ahead():
    """mpv options for the read-ahead the program's engine sets (ReadAheadOptions() in
    src/player/CoreOptions.cpp: {"cache-secs", "30"} and the like); an error when one of them
    is not set there once, that way."""
    path = os.path.join(ROOT, "src", "player", "CoreOptions.cpp")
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


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError("no VmRSS")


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


def play_and_sample(p, started, seconds, who, others=None):
    """Waits until `started()`, takes VmRSS `seconds` later and CPU time over `seconds` from
    CPU_SETTLE after the start. The start is seen differently for each player (ours when the
    title lookup answers, mpv when its window appears), so the CPU count starts only once
    both play steadily, not at the file's opening and first read-ahead. (The service logs a
    movie request only once its response ends, which with a bounded read-ahead is long
    after play starts: the start is seen otherwise.) others: {pid: 0} of other processes, each
    given its CPU time over the same count."""
    if not wait_until(started, 60):  # generous: the bench machine may be loaded
        raise RuntimeError(f"{who} did not start playing")
    t0 = time.monotonic()
    time.sleep(CPU_SETTLE)
    c0 = cpu_seconds(p.pid)
    o0 = {pid: cpu_seconds(pid) for pid in others or {}}
    time.sleep(max(0.0, t0 + seconds - time.monotonic()))
    rss = rss_kib(p.pid)
    time.sleep(max(0.0, t0 + CPU_SETTLE + seconds - time.monotonic()))
    if p.poll() is not None:
        raise RuntimeError(f"{who} ended while playing")
    used = cpu_seconds(p.pid) - c0
    for pid in others or {}:
        others[pid] = cpu_seconds(pid) - o0[pid]
    return rss, used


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
