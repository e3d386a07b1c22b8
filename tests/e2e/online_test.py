#!/usr/bin/env python3
"""Two real game windows, one per Xvfb display, play one online match
through the relay, driven by xdotool: both reach the match, show the same
field while paused (rolling back over a long, lossy line), and the one that
stays learns that the other left."""
import os
import select
import socket
import subprocess
import unittest

import child_processes
from game_window import TOOL_SECONDS, WAIT_SECONDS, Game
from play_test import ARTIFACTS, asset_workdir
from title_menu import wait_for_title
from xvfb_display import Display

RELAY = os.environ["TOVRENIX_RELAY"]
SIM = os.environ["TOVRENIX_SIM"]
WELL = (115, 0, 685, 600)  # both halves and the divider
PAUSE_WORD = (250, 260, 550, 340)  # blinks, so left out of the comparison
PAUSE_MENU = (250, 375, 550, 405)
MESSAGE_LINE = (0, 180, 800, 200)
# The handshake through the relay, then the intro and countdown of 300 frames.
MATCH_FRAMES = 1800
NEAR_LINE = ["--delay", "20", "--jitter", "5"]
# 80 ms each way, 2 % of the datagrams lost: every key of the other player
# reaches a machine some frames after it guessed them, so it rolls back.
FAR_LOSSY_LINE = ["--delay", "80", "--jitter", "5", "--loss", "0.02", "--seed", "5"]
ONLINE_MENU_SCENE = 4


def free_udp_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def field_pixels(picture):
    """The well's pixels, the PAUSE word cut out."""
    left, top, right, bottom = WELL
    pl, pt, pr, pb = PAUSE_WORD
    return [picture.pixel(x, y) for y in range(top, bottom, 2) for x in range(left, right, 2)
            if not (pl <= x < pr and pt <= y < pb)]


def in_match(picture):
    return picture.coloured((115, 0, 345, 600)) > 30 and picture.coloured((455, 0, 685, 600)) > 30


def left_alone(picture):
    return picture.bright(MESSAGE_LINE) > 100 and not in_match(picture)


def settled_field(game, label):
    """A screenshot once the well shows the same in two shots some frames apart."""
    last = game.shot(label)
    for _ in range(20):
        game.wait_frames(10)
        picture = game.shot(label)
        if field_pixels(picture) == field_pixels(last):
            return picture
        last = picture
    raise AssertionError(f"{game.name}: the well never settled, last {last.path}")


class OnlineTest(unittest.TestCase):
    def setUp(self):
        os.makedirs(ARTIFACTS, exist_ok=True)
        self.displays = [Display().__enter__(), Display().__enter__()]
        for display in self.displays:
            self.addCleanup(display.__exit__, None, None, None)

    def start_game(self, display, name, args):
        game = Game(display, asset_workdir(self, "tovrenix-online-"), name, args=args)
        self.addCleanup(game.close)
        return game

    def start_pair(self, name, line=NEAR_LINE):
        """A host and a guest through the relay on line, both in the match."""
        port = free_udp_port()
        host = self.start_game(self.displays[0], name + "-host", ["--host", str(port), "--no-port-mapping"])
        relay = child_processes.start([RELAY, "--to", str(port), *line],
                                      stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.addCleanup(child_processes.kill, relay)
        ready, _, _ = select.select([relay.stdout], [], [], TOOL_SECONDS)
        self.assertTrue(ready, "the relay never said its port")
        relay_port = int(relay.stdout.readline())
        relay.stdout.close()
        guest = self.start_game(self.displays[1], name + "-guest", ["--join", "127.0.0.1:%d" % relay_port])
        # The intro and countdown, then both halves have pieces on both screens.
        host.wait_for("match", in_match, frames=MATCH_FRAMES)
        guest.wait_for("match", in_match, frames=MATCH_FRAMES)
        return host, guest

    def test_two_windows_play_one_match_over_a_far_lossy_line(self):
        host, guest = self.start_pair("online", FAR_LOSSY_LINE)
        for _ in range(3):
            host.hold(["a"], 18)
            guest.hold(["d"], 18)
            host.key("space")
            guest.key("space")
            host.wait_frames(30)

        # Pause on one machine holds both at the same frame: the host learns of
        # it some frames late and goes back to it.
        guest.key("F2")
        for game in (host, guest):
            game.wait_for("pause-menu", lambda p: p.bright(PAUSE_MENU) > 50, frames=600)
        paused = [settled_field(host, "paused"), settled_field(guest, "paused")]
        self.assertTrue(all(p.bright(PAUSE_MENU) > 50 for p in paused), "no pause menu on both")
        host_field, guest_field = (field_pixels(p) for p in paused)
        differing = sum(1 for a, b in zip(host_field, guest_field) if a != b)
        self.assertEqual(differing, 0, "the fields differ: %s %s" % (paused[0].path, paused[1].path))

        # Escape ends the guest's program; the host is told and goes back to the ONLINE screen on a key.
        guest.key("Escape")
        self.assertEqual(guest.wait_for_exit(), 0, guest.messages)
        host.wait_for("left", left_alone, frames=900)
        host.key("space")
        host.wait_scene(ONLINE_MENU_SCENE)
        host.key("Escape")
        wait_for_title(host)
        host.key("Escape")
        self.assertEqual(host.wait_for_exit(), 0, host.messages)

        # Each side kept the replay of the match, and it plays back to the end.
        for game in (host, guest):
            folder = os.path.join(game.workdir, "replays")
            saved = os.listdir(folder) if os.path.isdir(folder) else []
            self.assertEqual(len(saved), 1, "%s: %s" % (game.name, saved))
            played = subprocess.run([SIM, "--replay", os.path.join(folder, saved[0])], capture_output=True,
                                    text=True, timeout=WAIT_SECONDS)
            self.assertEqual(played.returncode, 0, played.stderr)

    def test_m_leaves_for_the_title_and_tells_the_other(self):
        host, guest = self.start_pair("online-m")
        host.key("m")
        wait_for_title(host)
        guest.wait_for("left", left_alone, frames=900)
        # Told, the guest steps back with Escape: to the ONLINE screen, to the title.
        guest.key("Escape")
        guest.wait_scene(ONLINE_MENU_SCENE)
        guest.key("Escape")
        wait_for_title(guest)
        for game in (host, guest):
            game.key("Escape")
            self.assertEqual(game.wait_for_exit(), 0, game.messages)


if __name__ == "__main__":
    unittest.main(verbosity=2)
