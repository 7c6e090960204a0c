#!/usr/bin/env python3
"""Runs every benchmark of bench/ against its floor and prints one table.

Started by bench/run.sh inside one xvfb-run (QT_QPA_PLATFORM=xcb); stdlib only. The rows live in
rows_*.py, one file per family, on the fixtures of fixtures.py and players.py.
"""
import argparse
import os
import tempfile
import time

import rows_habits
import rows_history
import rows_lists
import rows_keep
import rows_load
import rows_play
import rows_quality
import rows_search
import rows_startup
from fixtures import LOGS, Service, log, make_catalog, write_portable
from table import print_table, stamp


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--quick", action="store_true", help="fewer repetitions, for a smoke run")
    ap.add_argument("--only", help="run only this part: history, startup, load, bridge, slow, memory, long, captions, split, splitmemory, "
                    "start, queue, pieces, seek, search, quality, lists, keep")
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
                "history": lambda: rows_history.history_benchmarks(build, quick),
                "startup": lambda: rows_startup.startup(build, program, env, 5 if quick else 15),
                "load": lambda: rows_load.load_to_first_frame(build, env, ids[:4] if quick else ids, 1 if quick else 10),
                # The bridge reads the catalog's own watch page on 127.0.0.1, never the live service's.
                "bridge": lambda: rows_load.load_through_bridge(
                    build, env, ["--bridge", "--watch-url", f"{service.origin}/watch?v={{id}}"],
                    ids[:4] if quick else ids, 1 if quick else 2),
                "slow": lambda: rows_load.slow_line(build, env, service, ids[:4] if quick else ids, 1 if quick else 2),
                "memory": lambda: rows_play.memory(program, env, service, ids[0], 1 if quick else 3, 5),
                "long": lambda: rows_play.long_stream_rows(build, env, tmp, ids[0], quick),
                "captions": lambda: rows_play.captions_cpu(build, env, tmp, quick),
                "split": lambda: rows_load.load_split(build, env, tmp, ids[:4] if quick else ids, 1 if quick else 4),
                "splitmemory": lambda: rows_play.memory_split(build, env, tmp, quick),
                "start": lambda: rows_habits.load_held_back(build, env, tmp, ids[:4], 1 if quick else 2),
                "queue": lambda: rows_habits.queue_gap(build, env, tmp, ids[:4], 1 if quick else 3),
                "pieces": lambda: rows_habits.relay_in_pieces(build, tmp, 1 if quick else 3),
                "seek": lambda: rows_habits.seek_in_pieces(build, env, tmp, 1 if quick else 2),
                "search": lambda: rows_search.search_rows(build, env, tmp, 1 if quick else 3),
                "quality": lambda: rows_quality.quality_switch(build, env, tmp, 1 if quick else 3),
                "lists": lambda: (rows_lists.list_read(build, tmp, 1 if quick else 5),
                                  rows_lists.list_load(build, env, tmp, os.path.join(tmp, "catalog", ids[0] + ".mp4"),
                                                       2 if quick else 12)),
                "keep": lambda: rows_keep.keep_rows(build, env, tmp, service, ids, quick),
            }
            if args.only and args.only not in parts:
                ap.error(f"--only takes one of {', '.join(parts)}")
            for name, run in parts.items():
                if not args.only or args.only == name:
                    log(f"{name} ...")
                    run()
        finally:
            service.stop()
            # A part that failed leaves the table of the parts before it.
            print_table(measured)


if __name__ == "__main__":
    main()
