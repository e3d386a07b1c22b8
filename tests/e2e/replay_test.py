#!/usr/bin/env python3
"""A match played in the real window by a person (xdotool) leaves its replay
in replays/; the headless runner plays it to the hash the game wrote, and
the game shows it again and ends on its own."""
import glob
import os
import subprocess
import time
import unittest

from play_test import LEFT_HALF, SURVIVAL_LEFT_END, Game, OwnDisplayTestCase, asset_workdir, title_settled

SIM = os.environ["TOVRENIX_SIM"]


class ReplayTest(OwnDisplayTestCase):
    def workdir(self):
        return asset_workdir(self, "tovrenix-e2e-replay-")

    def test_played_match_is_saved_checked_and_shown_again(self):
        workdir = self.workdir()
        game = Game(self.display, workdir, "record")
        game.wait_for("title", title_settled, 60)
        game.key("Down")
        time.sleep(1.5)  # the menu takes one move per 30 frames
        game.key("Down")
        game.wait_for("survival-chosen", lambda p: p.bright(SURVIVAL_LEFT_END, 100) > 40, 10)
        game.key("space")
        game.wait_for("first-piece", lambda p: p.coloured(LEFT_HALF) > 30, 90)
        for keys in (("a", "s"), ("d",), ("w", "a"), ("d", "s")):
            for key in keys:
                game.xdotool("keydown", key)
            time.sleep(0.3)
            for key in keys:
                game.xdotool("keyup", key)
            game.key("space")
        game.key("F2")
        time.sleep(0.5)
        game.key("F2")
        game.key("m")
        game.wait_for("title-again", title_settled, 60)
        game.key("Escape")
        self.assertEqual(game.wait_for_exit(5.0), 0)

        saved = glob.glob(os.path.join(workdir, "replays", "*_survival.tvr"))
        self.assertEqual(len(saved), 1, os.listdir(workdir))
        checked = subprocess.run([SIM, "--replay", saved[0]], capture_output=True, text=True, timeout=300)
        self.assertEqual(checked.returncode, 0, checked.stderr)

        viewer = Game(self.display, workdir, "watch", args=["--replay", os.path.relpath(saved[0], workdir)])
        viewer.wait_for("watched", lambda p: p.coloured(LEFT_HALF) > 30, 60)
        viewer.xdotool("keydown", "Tab")
        self.assertEqual(viewer.wait_for_exit(120.0), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
