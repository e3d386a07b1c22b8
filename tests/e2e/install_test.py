#!/usr/bin/env python3
"""Installs the game into a temporary prefix and plays the installed copy as a
player would: a home folder of its own, started from an unrelated folder,
its settings written by the installed settings tool."""
import glob
import gzip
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
CONFIG_ID = "org.tovrenix.TovrenixConfig"


def desktop_entry(path):
    """The keys of a desktop entry's [Desktop Entry] group."""
    with open(path, encoding="utf-8") as entry:
        return dict(line.rstrip("\n").split("=", 1) for line in entry if "=" in line)


def wm_class(window, env):
    """The instance and class names X reports for window."""
    found = subprocess.run(["xprop", "-id", window, "WM_CLASS"], env=env, capture_output=True, text=True,
                           check=True, timeout=TOOL_SECONDS).stdout
    # WM_CLASS(STRING) = "instance", "class"
    return [name.strip().strip('"') for name in found.split("=", 1)[1].split(",")]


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
        # A session's own runtime folder, which Qt asks for.
        runtime = os.path.join(self.root, name, "runtime")
        os.makedirs(runtime, mode=0o700)
        # The settings tool is checked for leaks, with the suppressions CTest
        # gives; the game is not (see Game).
        env.update(HOME=home, XDG_RUNTIME_DIR=runtime)
        return home, elsewhere, env

    def installed(self, *parts):
        return os.path.join(self.prefix, *parts)

    def run_tool_and_confirm(self, env, cwd):
        """Opens the installed settings tool, presses Return in the window it
        shows once that has settled (the dialog's OK, or a message box), and
        returns its exit status, its stderr and the window's WM_CLASS (None
        when it showed none)."""
        env = dict(env, DISPLAY=self.display.name)
        shown = None
        with open(os.path.join(self.root, "tool-stderr.txt"), "w+") as stderr:
            tool = child_processes.start([self.installed("games", "tovrenix-config")], cwd=cwd, env=env,
                                         stderr=stderr, text=True)
            self.addCleanup(child_processes.kill, tool)
            window = self.settled_tool_window(tool, env)
            if window:
                shown = wm_class(window, env)
                subprocess.run(["xdotool", "windowfocus", "--sync", window], env=env, check=True,
                               timeout=TOOL_SECONDS)
                subprocess.run(["xdotool", "key", "Return"], env=env, check=True, timeout=TOOL_SECONDS)
            tool.wait(timeout=WAIT_SECONDS)
            stderr.seek(0)
            return tool.returncode, stderr.read(), shown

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
        pages = ["share/man/man6/tovrenix.6.gz", "share/man/man1/tovrenix-config.1.gz",
                 "share/man/ja/man6/tovrenix.6.gz", "share/man/ja/man1/tovrenix-config.1.gz"]
        for path in ["games/tovrenix", "games/tovrenix-config", "share/tovrenix/bubble.dds",
                     "share/tovrenix/Inorganic substance.mp3", f"share/applications/{APP_ID}.desktop",
                     f"share/applications/{CONFIG_ID}.desktop", f"share/metainfo/{APP_ID}.metainfo.xml",
                     "share/doc/tovrenix/copyright", "share/doc/tovrenix/changelog.Debian.gz"] + pages + [
                         f"share/icons/hicolor/{s}x{s}/apps/{APP_ID}.png" for s in (48, 128, 256)]:
            self.assertTrue(os.path.isfile(self.installed(path)), path)
        # Only the two programs, in games/: tovrenix-sim, tovrenix-pace and the benchmarks stay in the build.
        self.assertEqual(sorted(os.listdir(self.installed("games"))), ["tovrenix", "tovrenix-config"])
        self.assertFalse(os.path.exists(self.installed("bin")), "programs outside games/")
        self.assertEqual(sorted(os.listdir(self.installed("share", "tovrenix"))), sorted(os.listdir(ASSETS)))

        # The game's pages name the asset folder of the prefix they were installed to.
        for page in pages:
            with gzip.open(self.installed(page), "rt", encoding="utf-8") as text:
                content = text.read()
            if "tovrenix.6" in page:
                self.assertIn(self.installed("share", "tovrenix") + "/", content, page)
            self.assertNotIn("@TOVRENIX", content, page)
            checked = subprocess.run(["groff", "-k", "-t", "-man", "-ww", "-z", "-Tutf8"], input=content,
                                     capture_output=True, text=True)
            self.assertEqual(checked.stderr, "", page)

        for entry in glob.glob(self.installed("share", "applications", "*.desktop")):
            checked = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
            self.assertEqual((checked.returncode, checked.stdout), (0, ""), entry)
            # The menu starts the program by name, from the games folder on PATH.
            self.assertTrue(os.access(self.installed("games", desktop_entry(entry)["Exec"]), os.X_OK), entry)
        checked = subprocess.run(["appstreamcli", "validate", "--no-net",
                                  self.installed("share", "metainfo", f"{APP_ID}.metainfo.xml")],
                                 capture_output=True, text=True)
        self.assertEqual(checked.returncode, 0, checked.stdout)

    def test_data_folder_settings_and_escape(self):
        home, elsewhere, env = self.player("first-start")
        data = os.path.join(home, ".local", "share", "tovrenix")

        status, stderr, tool_class = self.run_tool_and_confirm(env, elsewhere)
        self.assertEqual(status, 0, stderr)
        # The desktop matches a running window to its menu entry by this name.
        entry = desktop_entry(self.installed("share", "applications", f"{CONFIG_ID}.desktop"))
        self.assertEqual(tool_class[1], entry["StartupWMClass"], tool_class)
        self.assertTrue(os.path.isdir(os.path.join(data, "replays")))
        with open(os.path.join(data, "config.ini")) as config:
            text = config.read()
        self.assertIn("WINDOWED=1", text)
        self.assertEqual(os.listdir(elsewhere), [])

        # The installed game, started elsewhere, works in the data folder:
        # its title, its music from share/tovrenix, Escape ending it with 0.
        thick, game_class = self.play_to_title(env, elsewhere, "installed-thick-lines")
        entry = desktop_entry(self.installed("share", "applications", f"{APP_ID}.desktop"))
        self.assertEqual(game_class[1], entry["StartupWMClass"], game_class)
        self.assertGreater(audio_level(os.path.join(elsewhere, "audio.raw")), 50, "no music from share/tovrenix")
        self.assertEqual(sorted(os.listdir(elsewhere)), ["audio.raw", "stderr.txt"])
        self.assertEqual(sorted(os.listdir(data)), ["config.ini", "replays"])

        # Thin lines chosen in the settings: the game reads that same file.
        with open(os.path.join(data, "config.ini"), "w") as config:
            config.write(text.replace("BOID_LINE=1", "BOID_LINE=0"))
        thin, _ = self.play_to_title(env, elsewhere, "installed-thin-lines")
        self.assertLess(thin.bright(TITLE_BAND, 100), 0.7 * thick.bright(TITLE_BAND, 100),
                        f"lines not thinner: {thin.path} against {thick.path}")

    def start_game(self, folder, name, env, command=()):
        """The installed game started in folder, through command if given."""
        command = [*command, self.installed("games", "tovrenix")]
        game = Game(self.display, folder, name, command[0], args=command[1:], env=env)
        self.addCleanup(game.close)
        return game

    def quit(self, game):
        status, frames = game.exit_on_key("Escape")
        self.assertEqual(status, 0, game.messages)
        self.assertLess(frames, QUIT_FRAMES, "frames drawn after Escape")

    def play_to_title(self, env, folder, name, command=(), stderr_lines=0):
        """Starts the installed game in folder (through command, if given),
        waits for the title and quits with Escape; returns the title's picture
        and the window's WM_CLASS. The game's stderr must hold stderr_lines
        lines; they are kept in self.lines."""
        game = self.start_game(folder, name, env, command)
        wait_for_title(game)
        game.wait_frames(60)
        title = game.shot("title-still")
        shown = wm_class(game.window, game.env())
        self.quit(game)
        self.lines = messages(game)
        self.assertEqual(len(self.lines), stderr_lines, self.lines)
        return title, shown

    def read_only(self, folder):
        """The command prefix that runs a program with folder read-only: a
        read-only mount of its own for root, whom no mode stops, else the
        folder's mode."""
        if os.geteuid() != 0:
            os.chmod(folder, 0o555)
            self.addCleanup(os.chmod, folder, 0o755)
            return []
        if subprocess.run(["unshare", "--mount", "true"], capture_output=True, timeout=TOOL_SECONDS).returncode:
            self.skipTest("root where no mount namespace can be made: no folder can be made read-only")
        return ["unshare", "--mount", "sh", "-c",
                'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" && shift && exec "$@"', "sh", folder]

    def test_read_only_data_folder(self):
        """A data folder that can be read but not written: the game plays with
        its config.ini and says that nothing of the run will be kept."""
        home, elsewhere, env = self.player("read-only")
        data = os.path.join(home, ".local", "share", "tovrenix")
        os.makedirs(os.path.join(data, "replays"))
        with open(os.path.join(data, "config.ini"), "w") as config:
            config.write("[VIEW_MODE]\nWINDOWED=1\nBOID_LINE=0\n")

        thin, _ = self.play_to_title(env, elsewhere, "installed-read-only", self.read_only(data), stderr_lines=1)
        self.assertIn("cannot write to the data folder", self.lines[0])
        self.assertIn("playing with the settings", self.lines[0])
        self.assertIn("will not be kept", self.lines[0])
        self.assertEqual(sorted(os.listdir(data)), ["config.ini", "replays"])

        # The same folder without its config.ini plays with the default thick lines.
        os.remove(os.path.join(data, "config.ini"))
        thick, _ = self.play_to_title(env, elsewhere, "installed-read-only-defaults")
        self.assertLess(thin.bright(TITLE_BAND, 100), 0.7 * thick.bright(TITLE_BAND, 100),
                        f"config.ini of the read-only folder not read: {thin.path} against {thick.path}")

    def test_unusable_data_folder(self):
        home, elsewhere, env = self.player("no-data-folder")
        with open(home, "w") as blocker:  # a file where the home folder should be
            blocker.write("not a folder")

        # Started from the menu, where nobody sees stderr: the reason shows in
        # a box too, and the tool ends once it is closed.
        status, stderr, shown = self.run_tool_and_confirm(env, elsewhere)
        self.assertEqual(status, 1)
        self.assertIsNotNone(shown, "no message box")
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
