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
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from game_window import Game  # noqa: E402
from title_menu import choose, wait_for_title  # noqa: E402
from xvfb_display import Display  # noqa: E402

MODES = ["two-players", "versus-computer", "survival"]
# Each mode's name in the title menu.
MENU_ITEM = {"two-players": "VS2P", "versus-computer": "VSCP", "survival": "SURVIVAL"}
ASSETS = (".dds", ".png", ".bmp", ".mp3", ".wav")
LEFT_HALF = (115, 0, 345, 600)
FIRST_PIECE_FRAMES = 900


def frames(seconds):
    return max(1, round(seconds * 60))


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
            player.wait_frames(30)
            # To RETRY and back: the pause menu's guard goes by the clock, one move in 300 ms.
            player.key("s")
            time.sleep(0.5)
            player.key("w")
            time.sleep(0.5)
            player.key("F2")
            continue
        if hasty:
            player.hold([rng.choice(["a", "d"])], frames(rng.uniform(0.05, 0.2)))
            for _ in range(rng.randint(1, 4)):
                player.key("space")
            continue
        # Never down: after a lost match it would move the result menu to
        # the title, where the next keys could end the program.
        keys = []
        for left, right, up, down, drop in pads:
            keys.append(rng.choice([left, right, left, right, up]))
        player.hold(keys, frames(rng.uniform(0.1, 0.6)))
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
    Every wait follows the game's own frames, so a busy machine only makes
    the recording slower."""
    with tempfile.TemporaryDirectory() as workdir:
        for name in os.listdir(bin_dir):
            if name.endswith(ASSETS):
                shutil.copy(os.path.join(bin_dir, name), workdir)
        player = Game(display, workdir, mode, os.path.join(bin_dir, "tovrenix"), shots=workdir)
        try:
            wait_for_title(player)
            choose(player, MENU_ITEM[mode])
            player.key("space")
            player.wait_for("first-piece", lambda p: p.coloured(LEFT_HALF) > 30, frames=FIRST_PIECE_FRAMES)
            play(player, rng, seconds, 2 if mode == "two-players" else 1, mode == "survival")
            player.key("m")
            wait_for_title(player, "title-again")  # the quit fade, then the title again
            status, _ = player.exit_on_key("Escape")
        finally:
            player.close()
        if status != 0:
            raise SystemExit(f"the game ended with {status}: {player.messages}")
        saved = os.listdir(os.path.join(workdir, "replays"))
        if len(saved) != 1 or not saved[0].endswith("_" + mode + ".tvr"):
            raise SystemExit(f"expected one {mode} replay, found {saved}")
        target = os.path.join(out_dir, mode + ".tvr")
        shutil.copy(os.path.join(workdir, "replays", saved[0]), target)
        print(mode, os.path.getsize(target), "bytes")


if __name__ == "__main__":
    main()
