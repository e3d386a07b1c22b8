#!/usr/bin/env python3
"""The command line of every program, run as a user would type it."""
import json
import os
import subprocess
import tempfile
import unittest

PROGRAMS = {
    "tovrenix": os.environ["TOVRENIX_GAME"],
    "tovrenix-config": os.environ["TOVRENIX_CONFIG"],
    "tovrenix-sim": os.environ["TOVRENIX_SIM"],
}


def run(name, *args, cwd=None):
    # No display: the answers to the command line must not need one.
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    return subprocess.run([PROGRAMS[name], *args], capture_output=True, text=True, timeout=300, env=env, cwd=cwd)


class EveryProgram(unittest.TestCase):
    def test_help_version_and_unknown_option(self):
        for name in PROGRAMS:
            with self.subTest(name):
                version = run(name, "--version")
                self.assertEqual(version.returncode, 0, version.stderr)
                self.assertRegex(version.stdout, rf"^{name} \d+\.\d+\.\d+ \(commit \S+\)\n$")

                helped = run(name, "--help")
                self.assertEqual(helped.returncode, 0, helped.stderr)
                self.assertIn("--version", helped.stdout)

                wrong = run(name, "--no-such-option")
                self.assertEqual(wrong.returncode, 2)
                self.assertEqual(wrong.stdout, "")
                self.assertIn("Usage:", wrong.stderr)
                self.assertIn("--no-such-option", wrong.stderr)


class Game(unittest.TestCase):
    def test_window_choices_exclude_each_other(self):
        both = run("tovrenix", "--windowed", "--fullscreen")
        self.assertEqual(both.returncode, 2)
        self.assertIn("Usage:", both.stderr)

    def test_help_lists_the_window_choices(self):
        helped = run("tovrenix", "--help").stdout
        self.assertIn("--windowed", helped)
        self.assertIn("--fullscreen", helped)


class Sim(unittest.TestCase):
    def test_wrong_values_end_with_usage(self):
        for args in (["--mode", "4"], ["--mode", "x"], ["--updates", "-1"], ["--shot", "0:a.png"],
                     ["--shot", "5"], ["--updates", "5", "--shot", "9:a.png"], ["--seed"]):
            with self.subTest(args):
                wrong = run("tovrenix-sim", *args)
                self.assertEqual(wrong.returncode, 2)
                self.assertIn("Usage:", wrong.stderr)

    def test_options_reach_the_match(self):
        with tempfile.TemporaryDirectory() as folder:
            args = ["--workdir", folder, "--mode", "2", "--seed", "7", "--updates", "600", "--cpu-left",
                    "--speed2", "--iterations", "4"]
            first = run("tovrenix-sim", *args)
            self.assertEqual(first.returncode, 0, first.stderr)
            line = json.loads(first.stdout)
            self.assertEqual((line["mode"], line["seed"], line["updates"], line["frame"]), (2, 7, 600, 600))
            again = json.loads(run("tovrenix-sim", *args).stdout)
            other = json.loads(run("tovrenix-sim", *args[:-2]).stdout)
        self.assertEqual(line["hash"], again["hash"])
        self.assertNotEqual(line["hash"], other["hash"], "--iterations changed nothing")

    def test_every_shot_is_saved(self):
        with tempfile.TemporaryDirectory() as folder:
            shots = [os.path.join(folder, name) for name in ("a.png", "b.png")]
            done = run("tovrenix-sim", "--updates", "20", "--shot", "10:" + shots[0], "--shot=20:" + shots[1])
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertEqual([os.path.getsize(shot) > 0 for shot in shots], [True, True])


if __name__ == "__main__":
    unittest.main()
