#!/usr/bin/env python3
"""REPLAYS as a person reaches it, by real key events: the title menu's
REPLAYS item, the list of a seeded replays/ folder, watching one, seeking
10 s forward and back (seen on the viewer's bar), and back to the list and
the title with Escape."""
import os
import shutil
import unittest

from game_window import MENU_SCENE
from play_test import ARTIFACTS, OwnDisplayTestCase, asset_workdir
from title_menu import choose, wait_for_title

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "game", "replay", "tests", "fixtures")
REPLAYS_SCENE, VIEWER_SCENE = 5, 6
LIST_BOX = (40, 120, 760, 540)
# The viewer's bar: the track runs from x 150 to 650, filled in as far as played.
TRACK_ROW = 585
TRACK = (150, 650)
TIMES_BOX = (10, 572, 145, 598)
# 10 s of a fixture of under a minute and a half is at least 55 pixels of track.
SEEK_PIXELS = 55


def played_pixels(picture):
    """How far the viewer's track is filled: its light grey, left to right."""
    return sum(1 for x in range(*TRACK) if min(picture.pixel(x, TRACK_ROW)) >= 0xA0)


def seed_replays(workdir):
    """Three saves under the game's names and the best run; the newest is
    the two-player match, chosen first below the best."""
    folder = os.path.join(workdir, "replays")
    os.makedirs(folder)
    shutil.copy(os.path.join(FIXTURES, "versus-computer.tvr"), os.path.join(folder, "2026-01-02_10-00-00_versus-computer.tvr"))
    shutil.copy(os.path.join(FIXTURES, "two-players.tvr"), os.path.join(folder, "2026-12-16_16-30-05_two-players.tvr"))
    shutil.copy(os.path.join(FIXTURES, "survival.tvr"), os.path.join(folder, "2026-11-30_21-15-44_survival.tvr"))
    shutil.copy(os.path.join(FIXTURES, "survival-levels.tvr"), os.path.join(workdir, "best.tvr"))


class ReplaysScreensTest(OwnDisplayTestCase):
    def test_title_to_replays_watch_seek_and_back(self):
        workdir = asset_workdir(self, "tovrenix-e2e-replays-")
        seed_replays(workdir)
        game = self.start_game(workdir, "replays")
        wait_for_title(game)
        choose(game, "REPLAYS")
        game.key("Return")
        game.wait_scene(REPLAYS_SCENE)
        listed = game.wait_for("list", lambda p: p.bright(LIST_BOX) > 800, frames=60)
        # The results fill in over frames; the picture kept is the full one.
        game.wait_frames(600)
        listed = game.shot("list-filled")
        shutil.copy(listed.path, os.path.join(ARTIFACTS, "replays-list.png"))

        game.key("Down")  # from the best run to the newest save
        game.key("Return")
        game.wait_scene(VIEWER_SCENE, 90)
        game.key("F2")  # paused, so that only the seeks move the bar
        game.wait_frames(5)
        before = game.wait_for("paused", lambda p: p.bright(TIMES_BOX) > 30, frames=60)
        start = played_pixels(before)
        self.assertGreater(start, 0, before.path)
        shutil.copy(before.path, os.path.join(ARTIFACTS, "replay-viewer.png"))

        game.key("Right")
        ahead = game.wait_for("forward", lambda p: played_pixels(p) >= start + SEEK_PIXELS, frames=120)
        game.key("Left")
        game.wait_for("back", lambda p: abs(played_pixels(p) - start) <= 2, frames=120)
        self.assertGreater(played_pixels(ahead), start)

        game.key("Escape")
        game.wait_scene(REPLAYS_SCENE)
        game.key("Escape")
        game.wait_scene(MENU_SCENE)
        wait_for_title(game, "title-again")
        self.assert_quits_at_once(game)


if __name__ == "__main__":
    unittest.main(verbosity=2)
