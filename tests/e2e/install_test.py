#!/usr/bin/env python3
"""Installs the game into a temporary prefix and plays the installed copy as a
player would: a home folder of its own, started from an unrelated folder,
its settings written by the installed settings tool."""
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

BUILD = os.environ["TOVRENIX_BUILD"]
sys.path.insert(0, os.path.dirname(__file__))
import child_processes  # noqa: E402
from game_window import POLL_SECONDS, TOOL_SECONDS, WAIT_SECONDS, Game  # noqa: E402
from play_test import ARTIFACTS, ASSETS, QUIT_FRAMES, audio_level  # noqa: E402
from title_menu import TITLE_BAND, wait_for_title  # noqa: E402
from xvfb_display import Display  # noqa: E402

APP_ID = "org.tovrenix.Tovrenix"


def messages(game):
    """The game's stderr lines, without SDL's notices about the disk audio the test uses."""
    return [line for line in game.messages if not line.startswith("CRITICAL:")]


class InstallTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="tovrenix-install-")
        cls.prefix = os.path.join(cls.root, "usr")
        subprocess.run(["cmake", "--install", BUILD, "--prefix", cls.prefix], check=True,
                       stdout=subprocess.DEVNULL)
        os.makedirs(ARTIFACTS, exist_ok=True)
        cls.display = Display().__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.display.__exit__(None, None, None)
        shutil.rmtree(cls.root, ignore_errors=True)

    def player(self, name):
        """A home folder and an unrelated folder to start from, and the environment of a player."""
        home = os.path.join(self.root, name, "home")
        elsewhere = os.path.join(self.root, name, "elsewhere")
        os.makedirs(elsewhere)
        env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
        env.update(HOME=home, ASAN_OPTIONS="detect_leaks=0")
        return home, elsewhere, env

    def installed(self, *parts):
        return os.path.join(self.prefix, *parts)

    def run_tool_and_confirm(self, env, cwd):
        """Opens the installed settings tool, presses OK once its dialog has
        settled, and returns its exit status and stderr."""
        env = dict(env, DISPLAY=self.display.name)
        with open(os.path.join(self.root, "tool-stderr.txt"), "w+") as stderr:
            tool = child_processes.start([self.installed("bin", "tovrenix-config")], cwd=cwd, env=env,
                                         stderr=stderr, text=True)
            self.addCleanup(child_processes.kill, tool)
            window = self.settled_tool_window(tool, env)
            if window:
                subprocess.run(["xdotool", "windowfocus", "--sync", window], env=env, check=True,
                               timeout=TOOL_SECONDS)
                subprocess.run(["xdotool", "key", "Return"], env=env, check=True, timeout=TOOL_SECONDS)
            tool.wait(timeout=WAIT_SECONDS)
            stderr.seek(0)
            return tool.returncode, stderr.read()

    def settled_tool_window(self, tool, env):
        """The tool's window once two pictures of it in a row are the same
        (it fills its controls after it maps); None when the tool ends first."""
        started = time.monotonic()
        last = None
        while tool.poll() is None:
            self.assertLess(time.monotonic() - started, WAIT_SECONDS, "the settings tool never settled")
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^TOVRENIXConfig$"], env=env,
                                   capture_output=True, text=True, timeout=TOOL_SECONDS)
            if found.stdout.strip():
                window = found.stdout.split()[0]
                picture = subprocess.run(["import", "-window", window, "rgb:-"], env=env, capture_output=True,
                                         timeout=TOOL_SECONDS)
                if picture.returncode == 0 and picture.stdout == last:
                    return window
                last = picture.stdout if picture.returncode == 0 else None
            time.sleep(POLL_SECONDS * 10)
        return None

    def test_layout_and_metadata(self):
        for path in ["bin/tovrenix", "bin/tovrenix-config", "share/tovrenix/bubble.dds",
                     "share/tovrenix/Inorganic substance.mp3", f"share/applications/{APP_ID}.desktop",
                     "share/applications/org.tovrenix.TovrenixConfig.desktop",
                     f"share/metainfo/{APP_ID}.metainfo.xml", "share/man/man6/tovrenix.6.gz",
                     "share/man/man1/tovrenix-config.1.gz"] + [
                         f"share/icons/hicolor/{s}x{s}/apps/{APP_ID}.png" for s in (48, 128, 256)]:
            self.assertTrue(os.path.isfile(self.installed(path)), path)
        for build_tool in ("tovrenix-sim", "tovrenix-pace"):
            self.assertFalse(os.path.exists(self.installed("bin", build_tool)), build_tool)
        self.assertEqual(glob.glob(self.installed("bin", "*bench*")), [])
        self.assertEqual(sorted(os.listdir(self.installed("share", "tovrenix"))), sorted(os.listdir(ASSETS)))

        for entry in glob.glob(self.installed("share", "applications", "*.desktop")):
            checked = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
            self.assertEqual((checked.returncode, checked.stdout), (0, ""), entry)
        checked = subprocess.run(["appstreamcli", "validate", "--no-net",
                                  self.installed("share", "metainfo", f"{APP_ID}.metainfo.xml")],
                                 capture_output=True, text=True)
        self.assertEqual(checked.returncode, 0, checked.stdout)

    def test_data_folder_settings_and_escape(self):
        home, elsewhere, env = self.player("first-start")
        data = os.path.join(home, ".local", "share", "tovrenix")

        status, stderr = self.run_tool_and_confirm(env, elsewhere)
        self.assertEqual(status, 0, stderr)
        self.assertTrue(os.path.isdir(os.path.join(data, "replays")))
        with open(os.path.join(data, "config.ini")) as config:
            text = config.read()
        self.assertIn("WINDOWED=1", text)
        self.assertEqual(os.listdir(elsewhere), [])

        # The installed game, started elsewhere, works in the data folder:
        # its title, its music from share/tovrenix, Escape ending it with 0.
        thick = self.play_to_title(env, elsewhere, "installed-thick-lines")
        self.assertGreater(audio_level(os.path.join(elsewhere, "audio.raw")), 50, "no music from share/tovrenix")
        self.assertEqual(sorted(os.listdir(elsewhere)), ["audio.raw", "stderr.txt"])
        self.assertEqual(sorted(os.listdir(data)), ["config.ini", "replays"])

        # Thin lines chosen in the settings: the game reads that same file.
        with open(os.path.join(data, "config.ini"), "w") as config:
            config.write(text.replace("BOID_LINE=1", "BOID_LINE=0"))
        thin = self.play_to_title(env, elsewhere, "installed-thin-lines")
        self.assertLess(thin.bright(TITLE_BAND, 100), 0.7 * thick.bright(TITLE_BAND, 100),
                        f"lines not thinner: {thin.path} against {thick.path}")

    def start_game(self, folder, name, env):
        game = Game(self.display, folder, name, self.installed("bin", "tovrenix"), env=env)
        self.addCleanup(game.close)
        return game

    def quit(self, game):
        status, frames = game.exit_on_key("Escape")
        self.assertEqual(status, 0, game.messages)
        self.assertLess(frames, QUIT_FRAMES, "frames drawn after Escape")

    def play_to_title(self, env, folder, name):
        """Starts the installed game in folder, waits for the title and quits
        with Escape; returns the title's picture."""
        game = self.start_game(folder, name, env)
        wait_for_title(game)
        game.wait_frames(60)
        title = game.shot("title-still")
        self.quit(game)
        self.assertEqual(messages(game), [])
        return title

    def test_unusable_data_folder(self):
        home, elsewhere, env = self.player("no-data-folder")
        with open(home, "w") as blocker:  # a file where the home folder should be
            blocker.write("not a folder")

        status, stderr = self.run_tool_and_confirm(env, elsewhere)
        self.assertEqual(status, 1)
        self.assertEqual(len(stderr.splitlines()), 1, stderr)
        self.assertIn("cannot use the data folder", stderr)

        game = self.start_game(elsewhere, "installed-no-data-folder", env)
        wait_for_title(game)
        self.quit(game)
        lines = messages(game)
        self.assertEqual(len(lines), 1, lines)
        self.assertIn("will not be kept", lines[0])
        self.assertEqual(sorted(os.listdir(elsewhere)), ["audio.raw", "stderr.txt"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
