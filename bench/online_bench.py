#!/usr/bin/env python3
"""Online play through the relay: for each round trip (+-10 ms jitter) and
loss, one busy match between two tovrenix-sim peers, in lockstep and with
rollback side by side. Prints the input delay chosen, the felt input delay,
rollbacks per second with their mean and largest depth, re-simulated updates
per second, the slowest tick's match work next to one full-well update
measured in the same run (match_snapshot_bench), the shares of stalled
frames and of ticks given way, the bytes per second each way and whether the
two worlds ended equal; then more busy matches with other seeds, counting
desyncs over all.

usage: online_bench.py BUILD_BIN_DIR [UPDATES] [PARALLEL]"""
import json
import os
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tools"))
from online_match import run_match  # noqa: E402

ROUND_TRIPS = [0, 40, 100, 200, 300]
LOSSES = [0.0, 0.02, 0.05]
# With the grid's 30, 50 matches in all.
EXTRA_MATCHES = 10
MODES = {"lockstep": ["--lockstep"], "rollback": []}


def play(bin_dir, updates, mode, rtt, loss, seed):
    line = ["--delay", str(rtt / 2), "--jitter", "10", "--loss", str(loss), "--seed", str(seed)]
    host, guest, codes, errors = run_match(os.path.join(bin_dir, "tovrenix-sim"),
                                           os.path.join(bin_dir, "tovrenix-relay"), updates, line,
                                           ["--seed", str(seed), "--input-seed", str(2 * seed), *MODES[mode]],
                                           ["--input-seed", str(2 * seed + 1), *MODES[mode]])
    return mode, rtt, loss, host, guest, codes, errors


def one_update_us(bin_dir):
    """One Game::Update of the full well, in microseconds of CPU."""
    out = subprocess.run([os.path.join(bin_dir, "match_snapshot_bench"), "--benchmark_filter=BM_GameUpdate$",
                          "--benchmark_format=json"], capture_output=True, text=True, check=True).stdout
    run = json.loads(out)["benchmarks"][0]
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3}[run["time_unit"]]
    return run["cpu_time"] * scale


def main():
    bin_dir = sys.argv[1]
    updates = int(sys.argv[2]) if len(sys.argv) > 2 else 3600
    parallel = int(sys.argv[3]) if len(sys.argv) > 3 else 4
    cells = [(r, l) for r in ROUND_TRIPS for l in LOSSES]
    grid = [(mode, rtt, loss, 10 + i) for i, (rtt, loss) in enumerate(cells) for mode in MODES]
    extra = [(mode, 40 + 60 * (i % 4), 0.02, 100 + i) for i in range(EXTRA_MATCHES) for mode in MODES]
    update_us = one_update_us(bin_dir)
    with ThreadPoolExecutor(parallel) as pool:
        runs = list(pool.map(lambda job: play(bin_dir, updates, *job), grid + extra))
    print("one full-well update: %.0f us" % update_us)
    print("| mode | RTT ms | loss | input delay | felt delay | rollbacks/s | mean depth | max depth | "
          "re-simulated/s | slowest tick us | x update | stalled | given way | host B/s | guest B/s | equal |")
    print("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|")
    desyncs = 0
    failed = 0
    for i, (mode, rtt, loss, host, guest, codes, errors) in enumerate(runs):
        if host is None or guest is None or codes != [0, 0]:
            failed += 1
            print("failed: %s rtt %d loss %.2f: %s" % (mode, rtt, loss, errors), file=sys.stderr)
            continue
        equal = host["hash"] == guest["hash"] and not host["outOfSync"] and not guest["outOfSync"]
        desyncs += not equal
        if i >= len(grid):
            continue
        # Per side, of its ticks: the frames played, held and given way.
        ticks = [side["updates"] + side["stalledFrames"] + side["slowedFrames"] for side in (host, guest)]
        stalled = max(side["stalledFrames"] / n for side, n in zip((host, guest), ticks))
        slowed = max(side["slowedFrames"] / n for side, n in zip((host, guest), ticks))
        slowest = max(host["slowestTickUs"], guest["slowestTickUs"])
        seconds = max(host["seconds"], guest["seconds"])
        rollbacks = host["rollbacks"] + guest["rollbacks"]
        resimulated = host["resimulated"] + guest["resimulated"]
        print("| %s | %d | %d %% | %d | %.2f | %.1f | %.1f | %d | %.1f | %.0f | %.1f | %.2f %% | %.2f %% | %.0f | %.0f | %s |" % (
            mode, rtt, round(loss * 100), host["inputDelay"], max(host["feltDelay"], guest["feltDelay"]),
            rollbacks / 2 / seconds, resimulated / rollbacks if rollbacks else 0.0,
            max(host["maxRollback"], guest["maxRollback"]), resimulated / 2 / seconds,
            slowest, slowest / update_us, stalled * 100, slowed * 100,
            host["bytesSent"] / host["seconds"], guest["bytesSent"] / guest["seconds"], "yes" if equal else "NO"))
    print("matches: %d, desyncs: %d, failed: %d" % (len(runs), desyncs, failed))


if __name__ == "__main__":
    main()
