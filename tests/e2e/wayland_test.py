#!/usr/bin/env python3
"""Both programs in a Wayland session with no X server for them: weston runs
nested in an Xvfb of our own (its X11 backend gives it a seat, which SDL's
Wayland driver needs), and the programs get WAYLAND_DISPLAY and no DISPLAY.
Each must open its window on weston, draw, and end with 0 on Escape, typed
into weston's window as a player would."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from xvfb_display import Display

GAME = os.environ["TOVRENIX_GAME"]
CONFIG = os.environ["TOVRENIX_CONFIG"]
ASSETS = os.environ["TOVRENIX_ASSETS"]
ARTIFACTS = os.environ["TOVRENIX_ARTIFACTS"]
SOCKET = "tovrenix-wayland-test"
# The game's title menu has run this many frames once it has presented them.
TITLE_FRAMES = 60


def wait_for(done, seconds, step=0.1):
    """Polls done() until it holds or the time is up; its last answer."""
    deadline = time.monotonic() + seconds
    while True:
        answer = done()
        if answer or time.monotonic() > deadline:
            return answer
        time.sleep(step)


def read(path):
    with open(path, errors="replace") as f:
        return f.read()


class Weston:
    """weston on the X display, its socket in a runtime folder of its own."""

    def __init__(self, display, folder):
        self.display = display
        self.runtime = os.path.join(folder, "runtime")
        os.mkdir(self.runtime, 0o700)
        self.log = os.path.join(folder, "weston.log")
        env = dict(os.environ, DISPLAY=display.name, XDG_RUNTIME_DIR=self.runtime)
        self.process = subprocess.Popen(
            ["weston", "--backend=x11-backend.so", "--socket=" + SOCKET, "--width=1024", "--height=700",
             "--idle-time=0", "--no-config", "--log=" + self.log],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
        self.window = None

    def started(self):
        """Whether the socket is there and weston's X window shows."""
        socket = os.path.join(self.runtime, SOCKET)
        up = wait_for(lambda: self.process.poll() is not None or (os.path.exists(socket) and self._find_window()), 30)
        return self.process.poll() is None and bool(up)

    def _find_window(self):
        tree = subprocess.run(["xwininfo", "-root", "-children"], env=dict(os.environ, DISPLAY=self.display.name),
                              capture_output=True, text=True).stdout
        found = re.search(r"^\s*(0x[0-9a-f]+) \"Weston Compositor", tree, re.M)
        self.window = found.group(1) if found else None
        return self.window

    def type_key(self, key):
        """A key pressed on weston's window, which hands it to the focused client."""
        env = dict(os.environ, DISPLAY=self.display.name)
        subprocess.run(["xdotool", "windowfocus", "--sync", self.window], env=env, check=True, timeout=10)
        subprocess.run(["xdotool", "key", key], env=env, check=True, timeout=10)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


class WaylandTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        for tool in ("weston", "Xvfb", "xdotool", "xwininfo"):
            if not shutil.which(tool):
                raise unittest.SkipTest(f"{tool} is not installed (tools/install_deps.sh installs it)")
        os.makedirs(ARTIFACTS, exist_ok=True)
        cls.folder = tempfile.mkdtemp(prefix="tovrenix-wayland-")
        cls.display = Display().__enter__()
        cls.weston = Weston(cls.display, cls.folder)
        if not cls.weston.started():
            log = read(cls.weston.log)[-2000:] if os.path.exists(cls.weston.log) else ""
            cls.tearDownClass()
            raise unittest.SkipTest("weston cannot start on Xvfb here:\n" + log)

    @classmethod
    def tearDownClass(cls):
        cls.weston.stop()
        if os.path.exists(cls.weston.log):
            shutil.copy(cls.weston.log, os.path.join(ARTIFACTS, "wayland-weston.log"))
        cls.display.__exit__(None, None, None)
        shutil.rmtree(cls.folder, ignore_errors=True)

    def run_on_weston(self, name, program, title, workdir):
        """Starts program on weston, with no X display, logging its Wayland
        requests and events to stderr; stops it when the test ends."""
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "QT_QPA_PLATFORM", "SDL_VIDEODRIVER", "WAYLAND_SOCKET")}
        env.update(WAYLAND_DISPLAY=SOCKET, XDG_RUNTIME_DIR=self.weston.runtime, XDG_SESSION_TYPE="wayland",
                   WAYLAND_DEBUG="1", SDL_AUDIODRIVER="dummy", ASAN_OPTIONS="detect_leaks=0",
                   XDG_DATA_HOME=os.path.join(workdir, "data"))
        self.stderr_path = os.path.join(ARTIFACTS, f"wayland-{name}.stderr.txt")
        stderr = open(self.stderr_path, "w")
        self.addCleanup(stderr.close)
        process = subprocess.Popen([program], cwd=workdir, env=env, stdout=subprocess.DEVNULL, stderr=stderr)
        self.addCleanup(self.stop, process)

        # Shown: titled, and given the keyboard, which weston does once the
        # surface is on screen.
        titled = f'xdg_toplevel@\\d+\\.set_title\\("{title}"\\)'
        shown = wait_for(lambda: process.poll() is not None or (
            re.search(titled, read(self.stderr_path)) and re.search(r"wl_keyboard@\d+\.enter\(", read(self.stderr_path))), 60)
        self.assertIsNone(process.poll(), f"{name} ended before its window showed:\n{self.tail()}")
        self.assertTrue(shown, f"{name} showed no window titled {title}:\n{self.tail()}")
        return process

    def frames_shown(self):
        log = read(self.stderr_path)
        focused = re.search(r"wl_keyboard@\d+\.enter\(", log)
        return len(re.findall(r"wl_surface@\d+\.attach\(wl_buffer", log[focused.end():])) if focused else 0

    def end_with_escape(self, name, process):
        self.weston.type_key("Escape")
        try:
            status = process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.fail(f"{name} did not end on Escape:\n{self.tail()}")
        self.assertEqual(status, 0, f"{name} ended with {status}:\n{self.tail()}")

    def tail(self):
        lines = read(self.stderr_path).splitlines()
        return "\n".join(lines[-15:])

    @staticmethod
    def stop(process):
        if process.poll() is None:
            process.kill()
            process.wait()

    def workdir(self, name):
        folder = os.path.join(self.folder, name)
        os.mkdir(folder)
        return folder

    def test_settings_tool_shows_its_dialog(self):
        tool = self.run_on_weston("tool", CONFIG, "TOVRENIXConfig", self.workdir("tool"))
        self.assertNotIn("Could not find the Qt platform plugin", read(self.stderr_path))
        self.end_with_escape("the settings tool", tool)

    def test_game_reaches_its_title(self):
        workdir = self.workdir("game")
        for name in os.listdir(ASSETS):
            shutil.copy(os.path.join(ASSETS, name), workdir)
        game = self.run_on_weston("game", GAME, "TOVRENIX", workdir)
        drawn = wait_for(lambda: game.poll() is not None or self.frames_shown() >= TITLE_FRAMES, 60)
        self.assertIsNone(game.poll(), f"the game ended on its title:\n{self.tail()}")
        self.assertTrue(drawn, f"the game drew {self.frames_shown()} frames:\n{self.tail()}")
        self.end_with_escape("the game", game)


if __name__ == "__main__":
    unittest.main(verbosity=2, argv=[sys.argv[0]])
