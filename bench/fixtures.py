"""What the rows stand on: the log folder, the local video service, the tests' media site and
stand-in resolvers (tests/service/media_site.py, warm_standin.py), the delaying proxy, the clips,
catalogs and portable copies of the program."""
import os
import shutil
import subprocess
import sys
import threading
import time
import urllib.request


ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "service", "common"))
sys.path.insert(0, os.path.join(ROOT, "tests", "service"))
from handshake import read_port  # noqa: E402
import media_site  # noqa: E402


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


def wait_until(cond, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if cond():
            return True
        time.sleep(0.05)
    return cond()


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


def make_hd_clip(folder):
    """60 s of 1920x1080 H.264 at 8 Mbit/s with AAC, index at the front: folder/both.mp4."""
    clip = os.path.join(folder, "both.mp4")
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30",
                    "-f", "lavfi", "-i", "sine=frequency=440", "-t", "60", "-c:v", "libx264", "-preset", "ultrafast",
                    "-b:v", "8M", "-g", "60", "-pix_fmt", "yuv420p", "-c:a", "aac", "-movflags", "+faststart", clip],
                   check=True)
    return clip


def write_long_captions(folder, vid=LONG_ID, seconds=150):
    """A Japanese caption for the long clip: a new two-line cue every 2 s, as a lecture's."""
    with open(os.path.join(folder, vid + ".ja.vtt"), "w", encoding="utf-8") as f:
        f.write("WEBVTT\n\n")
        for i in range(0, seconds, 2):
            f.write(f"00:{i // 60:02d}:{i % 60:02d}.000 --> 00:{(i + 2) // 60:02d}:{(i + 2) % 60:02d}.000\n"
                    f"字幕の {i // 2 + 1} 行目です\n<i>二行目</i>も表示されます\n\n")


def split_media(source, folder):
    """The source's picture and sound as two files, as the live service serves HD."""
    os.makedirs(folder)
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", source, "-an", "-c", "copy", "-movflags", "+faststart",
                    os.path.join(folder, "video.mp4")], check=True)
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", source, "-vn", "-c", "copy", "-movflags", "+faststart",
                    os.path.join(folder, "audio.m4a")], check=True)


class MediaSite(media_site.Site):
    """The tests' media site (tests/service/media_site.py) serving a folder, its errors kept in
    this run's log folder, with its stand-in resolver of `shape` (by default video.mp4 and
    audio.m4a apart, as the live service serves HD) under the title ベンチ."""

    def __init__(self, folder, tmp, habits="", shape="split"):
        with stderr_log("media_site.py") as err:
            super().__init__(folder, 0, "ok", habits, stderr=err)
        name = f"standin-{os.path.basename(folder)}-{shape}-{habits.replace(',', '_')}"
        self.resolver = self.write_resolver(os.path.join(tmp, name), shape, "ベンチ")

    def bridge(self, build, resolver=None):
        """A bridge-mode service in front of this site, its resolver this site's stand-in."""
        return Service(os.path.join(build, "zembrin-service"),
                       ["--bridge", "--watch-url", f"{self.origin}/watch?v={{id}}", "--resolver", resolver or self.resolver])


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
