#!/usr/bin/env python3
"""A match played in the real window by a person (xdotool) leaves its replay
in replays/; the headless runner plays it to the hash the game wrote, and
the game shows it again and ends on its own."""
import glob
import os
import subprocess
import unittest

from game_window import WAIT_SECONDS
from play_test import FIRST_PIECE_FRAMES, LEFT_HALF, OwnDisplayTestCase, asset_workdir
from title_menu import choose, wait_for_title

SIM = os.environ["TOVRENIX_SIM"]


class ReplayTest(OwnDisplayTestCase):
    def workdir(self):
        return asset_workdir(self, "tovrenix-e2e-replay-")

    def test_played_match_is_saved_checked_and_shown_again(self):
        workdir = self.workdir()
        game = self.start_game(workdir, "record")
        wait_for_title(game)
        choose(game, "SURVIVAL")
        game.key("space")
        game.wait_for("first-piece", lambda p: p.coloured(LEFT_HALF) > 30, frames=FIRST_PIECE_FRAMES)
        for keys in (("a", "s"), ("d",), ("w", "a"), ("d", "s")):
            game.hold(keys, 18)
            game.key("space")
        game.key("F2")
        game.wait_frames(30)
        game.key("F2")
        game.key("m")
        # The quit fade, then the title menu again.
        wait_for_title(game, "title-again")
        self.assert_quits_at_once(game)

        saved = glob.glob(os.path.join(workdir, "replays", "*_survival.tvr"))
        self.assertEqual(len(saved), 1, os.listdir(workdir))
        checked = subprocess.run([SIM, "--replay", saved[0]], capture_output=True, text=True, timeout=WAIT_SECONDS)
        self.assertEqual(checked.returncode, 0, checked.stderr)

        # The viewer draws without telling its frames: its waits go by the clock.
        viewer = self.start_game(workdir, "watch", args=["--replay", os.path.relpath(saved[0], workdir)],
                                 traced=False)
        viewer.wait_for("watched", lambda p: p.coloured(LEFT_HALF) > 30, seconds=WAIT_SECONDS)
        viewer.xdotool("keydown", "Tab")
        self.assertEqual(viewer.wait_for_exit(), 0, viewer.messages)


if __name__ == "__main__":
    unittest.main(verbosity=2)
