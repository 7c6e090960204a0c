"""The quality switch of a playing movie, against a cold Load at the new quality."""
import os
import statistics
import subprocess

from fixtures import MediaSite, ended_why, log, stderr_log
from table import judge, row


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
