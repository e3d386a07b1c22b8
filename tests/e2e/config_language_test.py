#!/usr/bin/env python3
"""The settings tool as it shows on screen in each language it speaks: English
unless the locale asks for Japanese (through LANG or LC_ALL). Screenshots of
the dialog are kept in the artifacts; the text widths tell the languages apart."""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from xvfb_display import Display

CONFIG = os.environ["TOVRENIX_CONFIG"]
ARTIFACTS = os.environ["TOVRENIX_ARTIFACTS"]
LOCALE_VARIABLES = ("LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG")
# The dialog's size, and where two of its texts stand, in pixels.
WIDTH, HEIGHT = 742, 388
CANCEL_CAPTION = (517, 352, 611, 372)  # inside the button's frame
BLAST_UNIT = (502, 303, 582, 321)  # "per blast", or "個"


class Shot:
    """An RGB screenshot of the dialog."""

    def __init__(self, rgb):
        self.rgb = rgb

    def dark(self, x, y):
        i = (y * WIDTH + x) * 3
        return max(self.rgb[i:i + 3]) < 110

    def ink_width(self, box):
        """From the first to the last column with text in it; 0 for none."""
        left, top, right, bottom = box
        inked = [x for x in range(left, right) if any(self.dark(x, y) for y in range(top, bottom))]
        return inked[-1] - inked[0] + 1 if inked else 0


class ConfigLanguageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        os.makedirs(ARTIFACTS, exist_ok=True)
        cls.display = Display().__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.display.__exit__(None, None, None)

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=self.display.name),
                              capture_output=True, text=True, timeout=20)

    def open_dialog(self, locale):
        """The tool started under locale (variable: value); its window id."""
        workdir = tempfile.mkdtemp(prefix="tovrenix-config-language-")
        self.addCleanup(shutil.rmtree, workdir, ignore_errors=True)
        env = {k: v for k, v in os.environ.items() if k not in LOCALE_VARIABLES + ("QT_QPA_PLATFORM",)}
        env.update(locale, DISPLAY=self.display.name, ASAN_OPTIONS="detect_leaks=0",
                   XDG_DATA_HOME=os.path.join(workdir, "data"))
        self.stderr_path = os.path.join(workdir, "stderr.txt")
        with open(self.stderr_path, "w") as stderr:
            self.process = subprocess.Popen([CONFIG], cwd=workdir, env=env, stdout=subprocess.DEVNULL, stderr=stderr)
        self.addCleanup(self.stop)
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            found = self.xdotool("search", "--onlyvisible", "--name", "^TOVRENIXConfig$")
            if found.returncode == 0 and found.stdout.strip():
                return found.stdout.split()[0]
            self.assertIsNone(self.process.poll(), "the tool ended before its dialog showed")
            time.sleep(0.1)
        self.fail("no dialog titled TOVRENIXConfig")

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def said(self):
        with open(self.stderr_path, errors="replace") as f:
            return f.read()

    def settled_shot(self, window, path):
        """The dialog once two screenshots in a row agree: fully painted."""
        previous = None
        for _ in range(50):
            subprocess.run(["import", "-display", self.display.name, "-window", window, path], check=True)
            rgb = subprocess.run(["convert", path, "-crop", f"{WIDTH}x{HEIGHT}+0+0", "-depth", "8", "rgb:-"],
                                 check=True, capture_output=True).stdout
            self.assertEqual(len(rgb), WIDTH * HEIGHT * 3, "the dialog is not its usual size")
            if rgb == previous and len(set(rgb)) > 2:
                return Shot(rgb)
            previous = rgb
            time.sleep(0.1)
        self.fail("the dialog never settled")

    def test_texts_follow_the_locale(self):
        cases = [
            ("english", {"LANG": "en_GB.UTF-8"}),
            ("japanese", {"LANG": "ja_JP.UTF-8"}),
            ("japanese-lc-all", {"LANG": "en_GB.UTF-8", "LC_ALL": "ja_JP.UTF-8"}),
            ("english-lc-all", {"LANG": "ja_JP.UTF-8", "LC_ALL": "en_US.UTF-8"}),
        ]
        widths = {}
        for name, locale in cases:
            with self.subTest(name):
                window = self.open_dialog(locale)
                shot = self.settled_shot(window, os.path.join(ARTIFACTS, f"config-{name}.png"))
                widths[name] = (shot.ink_width(CANCEL_CAPTION), shot.ink_width(BLAST_UNIT))
                self.xdotool("windowfocus", "--sync", window)
                self.xdotool("key", "Escape")
                self.assertEqual(self.process.wait(timeout=30), 0, self.said())
        for name, (cancel, unit) in widths.items():
            with self.subTest(name, cancel=cancel, unit=unit):
                if name.startswith("japanese"):
                    # One glyph, 個, and five wide ones in キャンセル.
                    self.assertTrue(0 < unit <= 16)
                    self.assertGreater(cancel, widths["english"][0] + 8)
                else:
                    self.assertGreater(unit, 30)  # per blast
                    self.assertEqual(cancel, widths["english"][0])


if __name__ == "__main__":
    unittest.main(verbosity=2, argv=[sys.argv[0]])
