#!/usr/bin/env python3
"""Two headless peers play one online match through a bad line of the relay:
both must end on the same world, having played busy, different inputs."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tools"))
from online_match import run_match  # noqa: E402

SIM = os.environ["TOVRENIX_SIM"]
RELAY = os.environ["TOVRENIX_RELAY"]


def replay(path):
    return subprocess.run([SIM, "--replay", path], capture_output=True, text=True, timeout=60)


def match_fields(line):
    """What a played line and an online line both tell of the match."""
    shared = ("mode", "seed", "updates", "frame", "blocks", "fill", "score", "gameOverFrame", "resultShown", "hash")
    return {key: line[key] for key in shared}


class OnlineSims(unittest.TestCase):
    def test_lockstep_peers_through_a_bad_line_end_on_the_same_world(self):
        cases = [
            # RTT 100 ms +-10, 2 % loss, with duplicates and reordering.
            ("lossy", ["--delay", "50", "--jitter", "10", "--loss", "0.02", "--duplicate", "0.05",
                       "--reorder", "0.05", "--seed", "3"]),
            ("long and bad", ["--delay", "120", "--jitter", "30", "--loss", "0.1", "--reorder", "0.1",
                              "--seed", "4"]),
        ]
        for name, line in cases:
            with self.subTest(name):
                host, guest, codes, errors = run_match(
                    SIM, RELAY, 360, line, ["--seed", "9", "--input-seed", "1", "--lockstep"],
                    ["--seed", "5", "--input-seed", "2", "--lockstep"])
                self.assertEqual(codes, [0, 0], errors)
                self.assertEqual(host["hash"], guest["hash"])
                self.assertEqual(host["updates"], 360)
                # The host's seed is the one played; pieces were dropped.
                self.assertEqual(guest["seed"], 9)
                self.assertGreaterEqual(host["blocks"], 3)
                self.assertEqual(host["inputDelay"], guest["inputDelay"])
                self.assertGreaterEqual(host["inputDelay"], 4)
                self.assertFalse(host["outOfSync"] or guest["outOfSync"])

    def test_each_side_records_the_match_both_played(self):
        with tempfile.TemporaryDirectory() as folder:
            files = [os.path.join(folder, side + ".tvr") for side in ("host", "guest")]
            host, guest, codes, errors = run_match(
                SIM, RELAY, 300, ["--delay", "30", "--jitter", "10", "--loss", "0.02", "--seed", "6"],
                ["--seed", "4", "--input-seed", "7", "--record", files[0]],
                ["--input-seed", "8", "--record", files[1]])
            self.assertEqual(codes, [0, 0], errors)
            self.assertEqual(host["hash"], guest["hash"])
            for path in files:
                played = replay(path)
                self.assertEqual(played.returncode, 0, played.stderr)
                self.assertEqual(match_fields(json.loads(played.stdout)), match_fields(host))
            # Same start, same inputs, same checkpoints: the same file.
            with open(files[0], "rb") as a, open(files[1], "rb") as b:
                self.assertEqual(a.read(), b.read())

    def test_a_vanished_peer_ends_the_match_with_a_message(self):
        # The relay stops after two seconds; both peers must give up on their own,
        # and keep the replay of what they played.
        with tempfile.TemporaryDirectory() as folder:
            recorded = os.path.join(folder, "host.tvr")
            host, guest, codes, errors = run_match(SIM, RELAY, 3600, ["--seconds", "3"],
                                                   ["--input-seed", "1", "--record", recorded],
                                                   ["--input-seed", "2"], limit_s=30)
            self.assertEqual(codes, [1, 1])
            for err in errors:
                self.assertIn("CONNECTION LOST", err)
            self.assertLess(host["updates"], 3600)
            played = replay(recorded)
            self.assertEqual(played.returncode, 0, played.stderr)
            self.assertEqual(match_fields(json.loads(played.stdout)), match_fields(host))

    def test_rollback_peers_feel_no_distance_and_keep_one_match(self):
        # Both sides roll back (the default), or only the host (the guest in
        # lockstep on the host's input delay): the same world, the same replay
        # on both, and every replay plays back.
        cases = [
            ("rollback, RTT 200 ms, 2 % loss", ["--delay", "100", "--jitter", "10", "--loss", "0.02", "--seed", "3"],
             [], []),
            ("rollback, lossy and reordering", ["--delay", "50", "--jitter", "10", "--loss", "0.05",
                                                "--duplicate", "0.05", "--reorder", "0.05", "--seed", "8"],
             [], []),
            ("rollback host, lockstep guest", ["--delay", "30", "--jitter", "10", "--loss", "0.02", "--seed", "9"],
             [], ["--lockstep"]),
        ]
        for name, line, host_mode, guest_mode in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                files = [os.path.join(folder, side + ".tvr") for side in ("host", "guest")]
                host, guest, codes, errors = run_match(
                    SIM, RELAY, 420, line, ["--seed", "11", "--input-seed", "3", "--record", files[0], *host_mode],
                    ["--input-seed", "4", "--record", files[1], *guest_mode])
                self.assertEqual(codes, [0, 0], errors)
                self.assertEqual(host["hash"], guest["hash"])
                self.assertFalse(host["outOfSync"] or guest["outOfSync"])
                self.assertEqual(host["inputDelay"], guest["inputDelay"])
                self.assertLessEqual(host["inputDelay"], 2)
                for side, mode in ((host, host_mode), (guest, guest_mode)):
                    if "--lockstep" not in mode:
                        self.assertLessEqual(side["feltDelay"], 2.0)
                        self.assertGreater(side["rollbacks"], 0, "busy inputs make some guesses wrong")
                        self.assertLessEqual(side["maxRollback"], 10)
                        self.assertGreaterEqual(side["resimulated"], side["rollbacks"])
                with open(files[0], "rb") as a, open(files[1], "rb") as b:
                    self.assertEqual(a.read(), b.read())
                played = replay(files[0])
                self.assertEqual(played.returncode, 0, played.stderr)
                self.assertEqual(match_fields(json.loads(played.stdout)), match_fields(host))


if __name__ == "__main__":
    unittest.main()
