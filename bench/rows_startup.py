"""Start-up to the main window shown, against a dialog and an OpenGL window."""
import os
import statistics
import subprocess
import time

from fixtures import ended_why, log, stderr_log
from table import judge, row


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
