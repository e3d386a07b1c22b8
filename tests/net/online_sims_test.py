#!/usr/bin/env python3
"""Two headless peers play one online match through a bad line of the relay:
both must end on the same world, having played busy, different inputs."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tools"))
from online_match import run_match  # noqa: E402

SIM = os.environ["TOVRENIX_SIM"]
RELAY = os.environ["TOVRENIX_RELAY"]


class OnlineSims(unittest.TestCase):
    def test_peers_through_a_bad_line_end_on_the_same_world(self):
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
                    SIM, RELAY, 360, line, ["--seed", "9", "--input-seed", "1"],
                    ["--seed", "5", "--input-seed", "2"])
                self.assertEqual(codes, [0, 0], errors)
                self.assertEqual(host["hash"], guest["hash"])
                self.assertEqual(host["updates"], 360)
                # The host's seed is the one played; pieces were dropped.
                self.assertEqual(guest["seed"], 9)
                self.assertGreaterEqual(host["blocks"], 3)
                self.assertEqual(host["inputDelay"], guest["inputDelay"])
                self.assertGreaterEqual(host["inputDelay"], 4)
                self.assertFalse(host["outOfSync"] or guest["outOfSync"])

    def test_a_vanished_peer_ends_the_match_with_a_message(self):
        # The relay stops after two seconds; both peers must give up on their own.
        host, guest, codes, errors = run_match(SIM, RELAY, 3600, ["--seconds", "3"],
                                               ["--input-seed", "1"], ["--input-seed", "2"], limit_s=30)
        self.assertEqual(codes, [1, 1])
        for err in errors:
            self.assertIn("CONNECTION LOST", err)
        self.assertLess(host["updates"], 3600)


if __name__ == "__main__":
    unittest.main()
