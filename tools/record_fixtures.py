#!/usr/bin/env python3
"""Records the replay fixtures by playing the real game as a person would:
under Xvfb, keys sent by xdotool, one match per mode (two players, against
the computer, survival), each left with 'M' after about a minute.

    tools/record_fixtures.py BUILD_BIN_DIR OUT_DIR [SECONDS [MODE,...]]

The replays the game saved are copied to OUT_DIR as two-players.tvr,
versus-computer.tvr and survival.tvr."""
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from xvfb_display import Display  # noqa: E402

MODES = ["two-players", "versus-computer", "survival"]
# Each mode's place in the title menu.
MENU_INDEX = {"two-players": 0, "versus-computer": 1, "survival": 2}
ASSETS = (".dds", ".png", ".bmp", ".mp3", ".wav")


class Player:
    def __init__(self, display, bin_dir, workdir):
        self.env = dict(os.environ, DISPLAY=display.name, SDL_AUDIODRIVER="dummy", ASAN_OPTIONS="detect_leaks=0")
        self.process = subprocess.Popen([os.path.join(bin_dir, "tovrenix")], cwd=workdir, env=self.env)
        deadline = time.time() + 20
        while time.time() < deadline:
            found = subprocess.run(["xdotool", "search", "--name", "^TOVRENIX$"], env=self.env,
                                   capture_output=True, text=True)
            if found.returncode == 0 and found.stdout.strip():
                self.window = found.stdout.split()[0]
                break
            time.sleep(0.2)
        else:
            raise SystemExit("no window titled TOVRENIX")
        self.xdotool("windowfocus", "--sync", self.window)

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=self.env, check=True)

    def key(self, key):
        self.xdotool("key", key)

    def hold(self, keys, seconds):
        for key in keys:
            self.xdotool("keydown", key)
        time.sleep(seconds)
        for key in keys:
            self.xdotool("keyup", key)


def play(player, rng, seconds, people, hasty):
    """Steers and drops at random for the given time, with a pause, a move in
    the pause menu and back half-way. A hasty player drops at once, many
    times a second, as it takes to clear a survival level."""
    pads = [("a", "d", "w", "s", "space"), ("Left", "Right", "Up", "Down", "Return")][:people]
    end = time.time() + seconds
    paused_once = False
    while time.time() < end:
        if not paused_once and time.time() > end - seconds / 2:
            paused_once = True
            player.key("F2")
            time.sleep(0.8)
            player.key("s")  # to RETRY and back: the guard lets one move through in 300 ms
            time.sleep(0.5)
            player.key("w")
            time.sleep(0.5)
            player.key("F2")
            continue
        if hasty:
            player.hold([rng.choice(["a", "d"])], rng.uniform(0.05, 0.2))
            for _ in range(rng.randint(1, 4)):
                player.key("space")
            continue
        # Never down: after a lost match it would move the result menu to
        # the title, where the next keys could end the program.
        keys = []
        for left, right, up, down, drop in pads:
            keys.append(rng.choice([left, right, left, right, up]))
        player.hold(keys, rng.uniform(0.1, 0.6))
        for pad in pads:
            if rng.random() < 0.7:
                player.key(pad[4])
        time.sleep(rng.uniform(0.0, 0.3))


def main():
    bin_dir, out_dir = os.path.abspath(sys.argv[1]), sys.argv[2]
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 60.0
    os.makedirs(out_dir, exist_ok=True)
    rng = random.Random(8)
    modes = sys.argv[4].split(",") if len(sys.argv) > 4 else MODES
    with Display() as display:
        for mode in modes:
            record(display, bin_dir, out_dir, mode, seconds, rng)


def record(display, bin_dir, out_dir, mode, seconds, rng):
    """One game from its start to its end, playing one match of the mode.
    The waits are long: a busy machine runs the game slowly, and a menu key
    within 30 frames of the last one is not taken."""
    with tempfile.TemporaryDirectory() as workdir:
        for name in os.listdir(bin_dir):
            if name.endswith(ASSETS):
                shutil.copy(os.path.join(bin_dir, name), workdir)
        player = Player(display, bin_dir, workdir)
        time.sleep(4)  # the title settles
        for _ in range(MENU_INDEX[mode]):
            player.key("Down")
            time.sleep(2.5)
        player.key("space")
        time.sleep(9)  # fade, camera, countdown
        play(player, rng, seconds, 2 if mode == "two-players" else 1, mode == "survival")
        player.key("m")
        time.sleep(5)  # the quit fade, then the title again
        player.key("Escape")
        player.process.wait(timeout=30)
        saved = os.listdir(os.path.join(workdir, "replays"))
        if len(saved) != 1 or not saved[0].endswith("_" + mode + ".tvr"):
            raise SystemExit(f"expected one {mode} replay, found {saved}")
        target = os.path.join(out_dir, mode + ".tvr")
        shutil.copy(os.path.join(workdir, "replays", saved[0]), target)
        print(mode, os.path.getsize(target), "bytes")


if __name__ == "__main__":
    main()
