#!/usr/bin/env python3
"""Two real game windows, one per Xvfb display, play one online match
through the relay, driven by xdotool: both reach the match, show the same
field while paused, and the one that stays learns that the other left."""
import os
import socket
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from play_test import ARTIFACTS, Display, Game, asset_workdir, title_settled  # noqa: E402

RELAY = os.environ["TOVRENIX_RELAY"]
SIM = os.environ["TOVRENIX_SIM"]
WIDTH, HEIGHT = 800, 600
WELL = (115, 0, 685, 600)  # both halves and the divider
PAUSE_WORD = (250, 260, 550, 340)  # blinks, so left out of the comparison
MESSAGE_LINE = (0, 180, 800, 200)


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


class OnlineTest(unittest.TestCase):
    def setUp(self):
        os.makedirs(ARTIFACTS, exist_ok=True)
        self.displays = [Display().__enter__(), Display().__enter__()]
        for display in self.displays:
            self.addCleanup(display.__exit__, None, None, None)

    def workdir(self):
        return asset_workdir(self, "tovrenix-online-")

    def start_pair(self, name):
        """A host and a guest through the relay, both in the match."""
        port = free_udp_port()
        host = Game(self.displays[0], self.workdir(), name + "-host",
                    args=["--host", str(port), "--no-port-mapping"])
        self.addCleanup(host.wait_for_exit, 0)
        relay = subprocess.Popen([RELAY, "--to", str(port), "--delay", "20", "--jitter", "5"],
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.addCleanup(relay.wait, 10)
        self.addCleanup(relay.terminate)
        relay_port = int(relay.stdout.readline())
        relay.stdout.close()
        guest = Game(self.displays[1], self.workdir(), name + "-guest",
                     args=["--join", "127.0.0.1:%d" % relay_port])
        self.addCleanup(guest.wait_for_exit, 0)
        # The intro and countdown, then both halves have pieces on both screens.
        host.wait_for("match", in_match, 30)
        guest.wait_for("match", in_match, 30)
        return host, guest

    def test_two_windows_play_one_match(self):
        host, guest = self.start_pair("online")
        for _ in range(3):
            host.hold("a", 0.3)
            guest.hold("d", 0.3)
            host.key("space")
            guest.key("space")
            time.sleep(0.5)

        # Pause on one machine holds both at the same frame.
        guest.key("F2")
        time.sleep(1.5)
        paused = [host.shot("paused"), guest.shot("paused")]
        self.assertTrue(all(p.bright((250, 375, 550, 405)) > 50 for p in paused), "no pause menu on both")
        host_field, guest_field = (field_pixels(p) for p in paused)
        differing = sum(1 for a, b in zip(host_field, guest_field) if a != b)
        self.assertLess(differing, len(host_field) // 500,
                        "the fields differ: %s %s" % (paused[0].path, paused[1].path))

        # Escape ends the guest's program; the host is told and goes back to the title on a key.
        guest.key("Escape")
        self.assertEqual(guest.wait_for_exit(5), 0)
        host.wait_for("left", lambda p: p.bright(MESSAGE_LINE) > 100 and not in_match(p), 15)
        host.key("space")
        host.wait_for("title", title_settled, 15)
        host.key("Escape")
        self.assertEqual(host.wait_for_exit(5), 0)

        # Each side kept the replay of the match, and it plays back to the end.
        for game in (host, guest):
            folder = os.path.join(game.workdir, "replays")
            saved = os.listdir(folder) if os.path.isdir(folder) else []
            self.assertEqual(len(saved), 1, "%s: %s" % (game.name, saved))
            played = subprocess.run([SIM, "--replay", os.path.join(folder, saved[0])], capture_output=True,
                                    text=True, timeout=60)
            self.assertEqual(played.returncode, 0, played.stderr)

    def test_m_leaves_for_the_title_and_tells_the_other(self):
        host, guest = self.start_pair("online-m")
        host.key("m")
        host.wait_for("title", title_settled, 15)
        guest.wait_for("left", lambda p: p.bright(MESSAGE_LINE) > 100 and not in_match(p), 15)
        for game in (host, guest):
            game.key("Escape")
            self.assertEqual(game.wait_for_exit(5), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
