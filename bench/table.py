"""The bench's table: its rows, each judged against its goal, and the stamp of what was measured."""
import os
import subprocess
import time


ROWS = []  # (figure, ours, floor, ratio, goal, holds)


def row(figure, ours, floor="", ratio=None, goal="", holds=""):
    ROWS.append((figure, ours, floor, "" if ratio is None else f"{ratio:.2f}", goal, holds))


def judge(ratio, limit):
    return "yes" if ratio <= limit else "NO"


def stamp():
    """What was measured, when and where: the commit (-dirty with uncommitted changes), the date and
    the cores the run may use."""
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    git = lambda *a: subprocess.run(["git", "-C", root, *a], capture_output=True, text=True).stdout.strip()
    commit = git("rev-parse", "--short", "HEAD") or "unknown"
    if git("status", "--porcelain", "--untracked-files=no"):
        commit += "-dirty"
    # The cores the run may use: libavcodec starts a decoding thread per core, each holding its
    # frames, so the memory rows read higher on a machine with more of them.
    cores = f"{len(os.sched_getaffinity(0))} of {os.cpu_count()} cores"
    return f"Measured at commit {commit} on {time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())}, {cores}."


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
