#!/usr/bin/env python3
"""Plays the real game as a new user would: under Xvfb, driven by xdotool,
looked at through screenshots, with its audio written to a file."""
import array
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from xvfb_display import Display

GAME = os.environ["TOVRENIX_GAME"]
ASSETS = os.environ["TOVRENIX_ASSETS"]
ARTIFACTS = os.environ["TOVRENIX_ARTIFACTS"]
WIDTH, HEIGHT = 800, 600

# Where things show in the 800 x 600 picture.
TITLE_BAND = (50, 140, 750, 250)
NAME_BAND = (150, 430, 650, 510)
SURVIVAL_LEFT_END = (150, 430, 270, 510)  # only the long name reaches here
LEFT_HALF = (115, 0, 345, 600)  # the well left of the divider
SCORE_BOX = (500, 100, 800, 180)
PAUSE_BAND = (250, 260, 550, 340)
CONTINUE_ITEM = (250, 375, 550, 405)


class Picture:
    """An 800 x 600 RGB screenshot of the game window."""

    def __init__(self, rgb, path):
        self.rgb = rgb
        self.path = path

    def pixel(self, x, y):
        i = (y * WIDTH + x) * 3
        return self.rgb[i], self.rgb[i + 1], self.rgb[i + 2]

    def count(self, box, test):
        left, top, right, bottom = box
        return sum(1 for y in range(top, bottom) for x in range(left, right) if test(self.pixel(x, y)))

    def bright(self, box, level=180):
        # Outlines show half their colour (127 for white); text shows it whole.
        return self.count(box, lambda p: min(p) >= level)

    def coloured(self, box):
        # Block outlines show half their colour: one or two channels lit, one dark.
        return self.count(box, lambda p: max(p) >= 100 and min(p) <= 20)


class Game:
    def __init__(self, display, workdir, name, program=None, args=(), env=None):
        self.display = display
        self.workdir = workdir
        self.name = name
        self.shots = 0
        # Leaks are checked by the unit tests and in the settings tool. Here
        # Mesa's GL driver is unloaded before the check at exit, and what it
        # kept then lies in no library a suppression could name.
        env = dict(env or os.environ, DISPLAY=display.name, SDL_AUDIODRIVER="disk", ASAN_OPTIONS="detect_leaks=0",
                   SDL_DISKAUDIOFILE=os.path.join(workdir, "audio.raw"))
        self.stderr_path = os.path.join(workdir, "stderr.txt")
        self.stderr = open(self.stderr_path, "w")
        self.process = subprocess.Popen([program or GAME, *args], cwd=workdir, env=env, stderr=self.stderr)
        self.window = self._find_window()
        self.xdotool("windowfocus", "--sync", self.window)

    def _find_window(self):
        deadline = time.time() + 20
        while time.time() < deadline:
            found = subprocess.run(["xdotool", "search", "--name", "^TOVRENIX$"], env=self.env(),
                                   capture_output=True, text=True)
            if found.returncode == 0 and found.stdout.strip():
                return found.stdout.split()[0]
            if self.process.poll() is not None:
                raise AssertionError("the game ended before its window appeared")
            time.sleep(0.2)
        raise AssertionError("no window titled TOVRENIX")

    def env(self):
        return dict(os.environ, DISPLAY=self.display.name)

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=self.env(), check=True)

    def key(self, *keys):
        for key in keys:
            self.xdotool("key", key)

    def hold(self, key, seconds):
        self.xdotool("keydown", key)
        time.sleep(seconds)
        self.xdotool("keyup", key)

    def shot(self, label):
        self.shots += 1
        path = os.path.join(ARTIFACTS, f"{self.name}-{self.shots:02d}-{label}.png")
        subprocess.run(["import", "-display", self.display.name, "-window", self.window, path],
                       check=True, env=self.env())
        rgb = subprocess.run(["convert", path, "-crop", f"{WIDTH}x{HEIGHT}+0+0", "-depth", "8", "rgb:-"],
                             check=True, capture_output=True).stdout
        assert len(rgb) == WIDTH * HEIGHT * 3, f"screenshot is not {WIDTH}x{HEIGHT}"
        return Picture(rgb, path)

    def wait_for(self, label, test, seconds):
        """The first screenshot that passes test, within seconds."""
        deadline = time.time() + seconds
        while True:
            picture = self.shot(label)
            if test(picture):
                return picture
            if time.time() > deadline:
                raise AssertionError(f"{label}: not seen within {seconds} s, last {picture.path}")
            os.remove(picture.path)
            self.shots -= 1
            time.sleep(0.25)

    def wait_for_exit(self, seconds):
        try:
            return self.process.wait(timeout=seconds)
        finally:
            if self.process.poll() is None:
                self.process.kill()
                self.process.wait()
            self.stderr.close()


def audio_level(path):
    """Mean absolute sample of the disk audio, read as signed 16-bit."""
    with open(path, "rb") as raw:
        data = raw.read()
    samples = array.array("h", data[: len(data) - len(data) % 2])
    return sum(abs(s) for s in samples) / max(1, len(samples))


def title_settled(picture):
    """The block title and the item name where the camera comes to rest."""
    return picture.bright(TITLE_BAND, 100) > 400 and picture.bright(NAME_BAND, 100) > 100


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


class PlayTest(OwnDisplayTestCase):
    def workdir(self):
        return asset_workdir(self, "tovrenix-e2e-")

    def test_survival_pause_music_and_escape(self):
        workdir = self.workdir()
        game = Game(self.display, workdir, "survival")
        game.wait_for("title", title_settled, 15)

        game.key("Down")
        time.sleep(1.5)  # the menu takes one move per 30 frames
        game.key("Down")
        game.wait_for("survival-chosen", lambda p: p.bright(SURVIVAL_LEFT_END, 100) > 40, 5)
        game.key("space")
        # The menu's fade, then the match's intro and countdown: play begins
        # when the first piece appears in the left half.
        game.wait_for("first-piece", lambda p: p.coloured(LEFT_HALF) > 30, 30)

        for _ in range(4):
            game.hold("a", 0.3)
            game.hold("s", 0.2)
            game.key("space")
            time.sleep(0.6)
        playing = game.shot("playing")
        self.assertGreater(playing.coloured(LEFT_HALF), 60, "no coloured blocks in " + playing.path)
        self.assertGreater(playing.bright(SCORE_BOX), 50, "no score in " + playing.path)

        game.key("F2")
        time.sleep(0.3)
        paused = [game.shot(f"paused{i}") for i in range(6) if time.sleep(0.2) is None]
        with_word = [p for p in paused if p.bright(PAUSE_BAND) > 150]
        self.assertTrue(with_word, "no PAUSE in " + ", ".join(p.path for p in paused))
        self.assertTrue(all(p.bright(CONTINUE_ITEM) > 50 for p in paused), "no pause menu")
        self.assertEqual(with_word[0].rgb, with_word[-1].rgb, "the match moved while paused")

        game.key("F2")
        time.sleep(0.5)
        resumed = game.shot("resumed")
        later = game.wait_for("moving", lambda p: p.rgb != resumed.rgb, 5)
        self.assertLess(later.bright(CONTINUE_ITEM), 50, "the pause menu is still up")

        self.assertGreater(audio_level(os.path.join(workdir, "audio.raw")), 50, "the music is silent")

        started = time.time()
        game.key("Escape")
        self.assertEqual(game.wait_for_exit(2.0), 0)
        self.assertLess(time.time() - started, 2.0)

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
        game = Game(self.display, workdir, "big-fonts")
        game.wait_for("title", title_settled, 15)
        game.key("space")  # two players
        # Once the camera has come round, the fill of each half is written over it.
        game.wait_for("fill-figures", lambda p: p.bright((100, 0, 300, 60)) > 20, 30)
        started = time.time()
        game.key("Escape")
        self.assertEqual(game.wait_for_exit(2.0), 0)
        self.assertLess(time.time() - started, 2.0)

    def test_exit_item_ends_the_program(self):
        game = Game(self.display, self.workdir(), "exit")
        game.wait_for("title", title_settled, 15)
        game.key("Up")  # from VS2P up to EXIT
        time.sleep(1.0)
        game.shot("exit-chosen")
        game.key("space")
        self.assertEqual(game.wait_for_exit(131 / 60 + 3.0), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
