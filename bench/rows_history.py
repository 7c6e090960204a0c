"""In-process rows: the history file and the history window's list (Google Benchmark)."""
import json
import os
import subprocess

from table import judge, row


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
