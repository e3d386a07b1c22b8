#!/usr/bin/env python3
"""tovrenix-sim records a run and plays it back to the same line; damaged
replays are refused and a replay that plays differently names where."""
import json
import os
import subprocess
import sys
import tempfile
import zlib

SIM = sys.argv[1]


def run(*args, cwd):
    return subprocess.run([SIM, *args], cwd=cwd, capture_output=True, text=True, timeout=120)


def line_without_timing(stdout):
    fields = json.loads(stdout)
    del fields["us_per_update"]
    return fields


def with_checksum(body):
    return body + zlib.crc32(body).to_bytes(4, "little")


def main():
    failures = []

    def check(condition, what):
        if not condition:
            failures.append(what)

    with tempfile.TemporaryDirectory() as folder:
        recorded = run("--mode", "1", "--seed", "5", "--updates", "1500", "--cpu-left", "--record", "r.tvr", cwd=folder)
        check(recorded.returncode == 0, f"recording failed: {recorded.stderr}")
        played = run("--replay", "r.tvr", cwd=folder)
        check(played.returncode == 0, f"playback failed: {played.stderr}")
        check(line_without_timing(played.stdout) == line_without_timing(recorded.stdout),
              f"lines differ:\n{recorded.stdout}{played.stdout}")

        good = open(os.path.join(folder, "r.tvr"), "rb").read()
        id_length = good[5]
        machine_length = good[6 + id_length]
        seed_at = 6 + id_length + 1 + machine_length + 1  # after the machine's fingerprint and the mode
        changed = bytearray(good)
        changed[seed_at] ^= 0x10
        reseeded = with_checksum(bytes(changed[:-4]))
        cases = [
            ("one byte changed", bytes(changed), 1, "corrupt"),
            ("truncated", good[: len(good) // 2], 1, "truncated"),
            ("other seed, checksum made good", reseeded, 1, "the world differs after update 360 (it last agreed after update 300)"),
            ("empty", b"", 1, "not a TOVRENIX replay"),
        ]
        for name, data, status, message in cases:
            path = os.path.join(folder, "bad.tvr")
            open(path, "wb").write(data)
            result = run("--replay", "bad.tvr", cwd=folder)
            check(result.returncode == status, f"{name}: exit {result.returncode}, expected {status}")
            lines = result.stderr.strip().splitlines()
            check(len(lines) == 1 and message in lines[0], f"{name}: stderr {result.stderr!r}")

        mixed = run("--replay", "r.tvr", "--seed", "3", cwd=folder)
        check(mixed.returncode == 2, "a replay with match options is a usage error")

    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
