#!/usr/bin/env python3
"""Plays the real game as a new user would: under Xvfb, driven by xdotool,
looked at through screenshots, with its audio written to a file."""
import array
import os
import shutil
import tempfile
import unittest

from game_window import Game
from title_menu import choose, shows_item, wait_for_title
from xvfb_display import Display

ASSETS = os.environ["TOVRENIX_ASSETS"]
ARTIFACTS = os.environ["TOVRENIX_ARTIFACTS"]

# Where things show in the 800 x 600 picture.
LEFT_HALF = (115, 0, 345, 600)  # the well left of the divider
SCORE_BOX = (500, 100, 800, 180)
PAUSE_BAND = (250, 260, 550, 340)
CONTINUE_ITEM = (250, 375, 550, 405)
FILL_FIGURES = (100, 0, 300, 60)
# After the menu's choice: its fade, the camera and the countdown, then the first piece at frame 300.
FIRST_PIECE_FRAMES = 900
# Escape ends the program at the next message; a fade would take 120 frames.
QUIT_FRAMES = 30


def audio_level(path):
    """Mean absolute sample of the disk audio, read as signed 16-bit."""
    with open(path, "rb") as raw:
        data = raw.read()
    samples = array.array("h", data[: len(data) - len(data) % 2])
    return sum(abs(s) for s in samples) / max(1, len(samples))


def asset_workdir(test, prefix):
    """A fresh working folder holding the assets, removed when the test ends."""
    folder = tempfile.mkdtemp(prefix=prefix)
    test.addCleanup(shutil.rmtree, folder, ignore_errors=True)
    for name in os.listdir(ASSETS):
        shutil.copy(os.path.join(ASSETS, name), folder)
    return folder


class OwnDisplayTestCase(unittest.TestCase):
    """Tests that share one Xvfb display of their own."""

    @classmethod
    def setUpClass(cls):
        os.makedirs(ARTIFACTS, exist_ok=True)
        cls.display = Display().__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.display.__exit__(None, None, None)

    def start_game(self, workdir, name, **options):
        """The game on this display, ended with the test if it runs on."""
        game = Game(self.display, workdir, name, **options)
        self.addCleanup(game.close)
        return game

    def assert_quits_at_once(self, game):
        """Escape ends the program with 0 within a few frames."""
        status, frames = game.exit_on_key("Escape")
        self.assertEqual(status, 0, game.messages)
        self.assertLess(frames, QUIT_FRAMES, "frames drawn after Escape")


class PlayTest(OwnDisplayTestCase):
    def workdir(self):
        return asset_workdir(self, "tovrenix-e2e-")

    def test_survival_pause_music_and_escape(self):
        workdir = self.workdir()
        game = self.start_game(workdir, "survival")
        wait_for_title(game)
        choose(game, "SURVIVAL")
        game.key("space")
        # The menu's fade, then the match's intro and countdown: play begins
        # when the first piece appears in the left half.
        game.wait_for("first-piece", lambda p: p.coloured(LEFT_HALF) > 30, frames=FIRST_PIECE_FRAMES)

        for _ in range(4):
            game.hold(["a"], 18)
            game.hold(["s"], 12)
            game.key("space")
            game.wait_frames(36)
        playing = game.shot("playing")
        self.assertGreater(playing.coloured(LEFT_HALF), 60, "no coloured blocks in " + playing.path)
        self.assertGreater(playing.bright(SCORE_BOX), 50, "no score in " + playing.path)

        game.key("F2")
        game.wait_for("pause-menu", lambda p: p.bright(CONTINUE_ITEM) > 50, frames=60)
        # "PAUSE" blinks by the clock, half a second each way: shots some
        # frames apart until it has been seen twice.
        paused = []
        with_word = []
        for i in range(40):
            game.wait_frames(10 + 7 * (i % 3))
            paused.append(game.shot(f"paused{i}"))
            if paused[-1].bright(PAUSE_BAND) > 150:
                with_word.append(paused[-1])
            if len(with_word) == 2:
                break
        self.assertEqual(len(with_word), 2, "PAUSE seen in fewer than two of " + ", ".join(p.path for p in paused))
        self.assertTrue(all(p.bright(CONTINUE_ITEM) > 50 for p in paused), "no pause menu")
        self.assertEqual(with_word[0].rgb, with_word[-1].rgb, "the match moved while paused")

        game.key("F2")
        resumed = game.wait_for("resumed", lambda p: p.bright(CONTINUE_ITEM) < 50, frames=60)
        later = game.wait_for("moving", lambda p: p.rgb != resumed.rgb, frames=120)
        self.assertLess(later.bright(CONTINUE_ITEM), 50, "the pause menu is back")

        self.assertGreater(audio_level(os.path.join(workdir, "audio.raw")), 50, "the music is silent")
        self.assert_quits_at_once(game)

    def test_oversized_font_heights_neither_stall_nor_hide_the_text(self):
        workdir = self.workdir()
        keys = "KEY_LEFT={}\nKEY_RIGHT={}\nKEY_UP={}\nKEY_DOWN={}\nKEY_NEXT={}\n"
        buttons = "JOY_LEFT=0\nJOY_RIGHT=1\nJOY_UP=2\nJOY_DOWN=3\nJOY_NEXT=4\nUSE_AXIS=1\n"
        with open(os.path.join(workdir, "config.ini"), "w") as config:
            config.write("[VIEW_MODE]\nWINDOWED=1\nBOID_LINE=1\nEFFECT_NUM=8\nFONT_NAME=Small Fonts\n"
                         "SMALL_FONT=8000\nMIDDLE_FONT=32\nLARGE_FONT=50000\n"
                         "[KEYCONFIG_P1]\nCONTROLER_MODE=KEYBOARD\n" + keys.format(65, 68, 87, 83, 32) + buttons +
                         "[KEYCONFIG_P2]\nCONTROLER_MODE=KEYBOARD\n" + keys.format(37, 39, 38, 40, 13) + buttons +
                         "[PHYSICS]\nITERATIONS=10")
        game = self.start_game(workdir, "big-fonts")
        wait_for_title(game)
        game.key("space")  # two players
        # Once the camera has come round, the fill of each half is written over it.
        game.wait_for("fill-figures", lambda p: p.bright(FILL_FIGURES) > 20, frames=FIRST_PIECE_FRAMES)
        self.assert_quits_at_once(game)

    def test_exit_item_ends_the_program(self):
        game = self.start_game(self.workdir(), "exit")
        wait_for_title(game)
        game.key("Up")  # from VS2P up to EXIT
        game.wait_for("exit-chosen", shows_item("EXIT"), frames=90)
        status, frames = game.exit_on_key("space")
        self.assertEqual(status, 0, game.messages)
        # The choice is carried out after the name's fade of 130 frames, not at once.
        self.assertGreater(frames, 100, "frames drawn after the choice")


if __name__ == "__main__":
    unittest.main(verbosity=2)
