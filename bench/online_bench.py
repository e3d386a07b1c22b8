#!/usr/bin/env python3
"""Online play through the relay: for each round trip (+-10 ms jitter) and
loss, one busy match of 3600 updates between two tovrenix-sim peers, in
lockstep and with rollback side by side. Prints the input delay chosen, the
felt input delay, rollbacks per second with their mean and largest depth,
re-simulated updates per second, the slowest tick's match work, the share of stalled frames, the bytes per
second each way and whether the two worlds ended equal; then more busy
matches with other seeds, counting desyncs.

usage: online_bench.py BUILD_BIN_DIR [UPDATES] [PARALLEL]"""
import os
import sys
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tools"))
from online_match import run_match  # noqa: E402

ROUND_TRIPS = [0, 40, 100, 200, 300]
LOSSES = [0.0, 0.02, 0.05]
EXTRA_MATCHES = 8
MODES = {"lockstep": ["--lockstep"], "rollback": []}


def play(bin_dir, updates, mode, rtt, loss, seed):
    line = ["--delay", str(rtt / 2), "--jitter", "10", "--loss", str(loss), "--seed", str(seed)]
    host, guest, codes, errors = run_match(os.path.join(bin_dir, "tovrenix-sim"),
                                           os.path.join(bin_dir, "tovrenix-relay"), updates, line,
                                           ["--seed", str(seed), "--input-seed", str(2 * seed), *MODES[mode]],
                                           ["--input-seed", str(2 * seed + 1), *MODES[mode]])
    return mode, rtt, loss, host, guest, codes, errors


def main():
    bin_dir = sys.argv[1]
    updates = int(sys.argv[2]) if len(sys.argv) > 2 else 3600
    parallel = int(sys.argv[3]) if len(sys.argv) > 3 else 4
    cells = [(r, l) for r in ROUND_TRIPS for l in LOSSES]
    grid = [(mode, rtt, loss, 10 + i) for i, (rtt, loss) in enumerate(cells) for mode in MODES]
    extra = [(mode, 40 + 60 * (i % 4), 0.02, 100 + i) for i in range(EXTRA_MATCHES) for mode in MODES]
    with ThreadPoolExecutor(parallel) as pool:
        runs = list(pool.map(lambda job: play(bin_dir, updates, *job), grid + extra))
    print("| mode | RTT ms | loss | input delay | felt delay | rollbacks/s | mean depth | max depth | "
          "re-simulated/s | slowest tick us | stalled | host B/s | guest B/s | equal |")
    print("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|")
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
        ticks = host["updates"] + max(host["stalledFrames"], guest["stalledFrames"])
        stalled = max(host["stalledFrames"], guest["stalledFrames"]) / ticks
        seconds = max(host["seconds"], guest["seconds"])
        rollbacks = host["rollbacks"] + guest["rollbacks"]
        resimulated = host["resimulated"] + guest["resimulated"]
        print("| %s | %d | %d %% | %d | %.2f | %.1f | %.1f | %d | %.1f | %.0f | %.2f %% | %.0f | %.0f | %s |" % (
            mode, rtt, round(loss * 100), host["inputDelay"], max(host["feltDelay"], guest["feltDelay"]),
            rollbacks / 2 / seconds, resimulated / rollbacks if rollbacks else 0.0,
            max(host["maxRollback"], guest["maxRollback"]), resimulated / 2 / seconds,
            max(host["slowestTickUs"], guest["slowestTickUs"]), stalled * 100,
            host["bytesSent"] / host["seconds"], guest["bytesSent"] / guest["seconds"], "yes" if equal else "NO"))
    print("matches: %d, desyncs: %d, failed: %d" % (len(runs), desyncs, failed))


if __name__ == "__main__":
    main()
