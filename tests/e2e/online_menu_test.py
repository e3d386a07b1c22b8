#!/usr/bin/env python3
"""Hosting and joining from the game's own screens, by real key events:
title -> ONLINE -> HOST in one window, title -> ONLINE -> JOIN in another,
by typing 127.0.0.1:PORT and, where the test can make a network of its own
(network namespaces, as root), by choosing the host among the games found on
that network. Both reach the match.

HOST on the ONLINE screen waits on the game's default port, so these tests
hold the CTest resource lock of that port (the others pick free ports)."""
import os
import re
import shutil
import subprocess
import unittest

from game_window import ONLINE_SCENE, TOOL_SECONDS, Game
from online_test import MATCH_FRAMES, ONLINE_MENU_SCENE, in_match
from play_test import ARTIFACTS, asset_workdir
from title_menu import choose, wait_for_title
from xvfb_display import Display

DEFAULT_PORT = 27461
SKIPPED = 77
GAME = os.environ["TOVRENIX_GAME"]
# The JOIN list's first lines (middle font, 34 pixels apart from y 120): the
# heading, then the first game found, or a dim line saying none was found.
FIRST_GAME_LINE = (0, 160, 800, 184)
# The hosting screen's first line: waiting, and on which port.
WAITING_LINE = (0, 40, 800, 64)
# Addresses a player joined before.
EARLIER = ["198.51.100.7:27461", "game.example.net:4000"]
# Where a test's network namespaces begin; the process id keeps runs apart.
PREFIX = "tvom%d" % os.getpid()


def new_scene(game, scene, key):
    """Presses key and waits for a screen made after it: its own frame count
    restarts, so it has drawn no more frames than the game since the key."""
    game.read_trace()
    before = game.drawn
    game.key(key)
    game.wait_until(lambda: game.scene == scene and game.frame <= game.drawn - before,
                    f"a new scene {scene} after {key}")


def open_online(game):
    wait_for_title(game)
    choose(game, "ONLINE")
    new_scene(game, ONLINE_MENU_SCENE, "Return")


def open_join(game):
    open_online(game)
    game.key("Down")
    new_scene(game, ONLINE_MENU_SCENE, "Return")


def recent_addresses(game):
    with open(os.path.join(game.workdir, "recent_addresses.txt")) as listed:
        return listed.read().split()


class TwoDisplays(unittest.TestCase):
    """Two displays, one per player, and the games on them."""

    def setUp(self):
        os.makedirs(ARTIFACTS, exist_ok=True)
        self.displays = [Display().__enter__(), Display().__enter__()]
        for display in self.displays:
            self.addCleanup(display.__exit__, None, None, None)

    def start_game(self, display, name, prefix=(), recent=()):
        """The game with no command-line choice but one: a test asks no router
        to open a port. recent: the addresses it joined before, newest first."""
        workdir = asset_workdir(self, "tovrenix-online-menu-")
        if recent:
            with open(os.path.join(workdir, "recent_addresses.txt"), "w") as listed:
                listed.write("".join(address + "\n" for address in recent))
        game = Game(display, workdir, name,
                    program=prefix[0] if prefix else None, args=[*prefix[1:], *([GAME] if prefix else []),
                                                                 "--no-port-mapping"])
        self.addCleanup(game.close)
        return game

    def host_from_the_menu(self, game):
        open_online(game)
        game.shot("online")
        new_scene(game, ONLINE_SCENE, "Return")

    def both_play(self, host, guest):
        host.wait_for("match", in_match, frames=MATCH_FRAMES)
        guest.wait_for("match", in_match, frames=MATCH_FRAMES)


class OnlineMenuTest(TwoDisplays):
    def test_host_and_join_by_typing_the_address(self):
        host = self.start_game(self.displays[0], "menu-host")
        self.host_from_the_menu(host)
        host.wait_for("waiting", lambda p: p.bright(WAITING_LINE) > 50, frames=600)
        # Started now: the title left alone for 600 frames would start its demo.
        guest = self.start_game(self.displays[1], "menu-guest", recent=EARLIER)

        open_join(guest)
        # The list opens on the newest recent address; the typed line is below the recent ones.
        guest.key("Down", "Down")
        guest.shot("join")
        # A bad address is refused with its reason, and stays to be mended.
        guest.xdotool("type", "127.0.0.1:99999")
        guest.key("Return")
        guest.wait_for("refused", lambda p: p.count((0, 530, 800, 554), lambda c: c[0] > 200 and c[1] < 140) > 20,
                       frames=300)
        self.assertEqual(guest.scene, ONLINE_MENU_SCENE)
        guest.key(*["BackSpace"] * 5)
        guest.xdotool("type", str(DEFAULT_PORT))
        guest.shot("typed")
        new_scene(guest, ONLINE_SCENE, "Return")
        self.both_play(host, guest)
        self.assertEqual(recent_addresses(guest), ["127.0.0.1:%d" % DEFAULT_PORT, *EARLIER])

        # The guest leaves: the host is told, and a key brings it back to the ONLINE screen.
        guest.key("Escape")
        self.assertEqual(guest.wait_for_exit(), 0, guest.messages)
        host.wait_for("left", lambda p: not in_match(p), frames=900)
        new_scene(host, ONLINE_MENU_SCENE, "space")
        # Escape steps back to the title, and there it quits.
        host.key("Escape")
        wait_for_title(host)
        host.key("Escape")
        self.assertEqual(host.wait_for_exit(), 0, host.messages)

    def test_escape_steps_back_from_every_new_screen(self):
        game = self.start_game(self.displays[0], "menu-back")
        open_join(game)
        # JOIN -> ONLINE, on JOIN; UP to HOST, which waits.
        new_scene(game, ONLINE_MENU_SCENE, "Escape")
        game.key("Up")
        new_scene(game, ONLINE_SCENE, "Return")
        # The wait -> ONLINE -> the title, where Escape quits.
        new_scene(game, ONLINE_MENU_SCENE, "Escape")
        game.key("Escape")
        wait_for_title(game)
        status, _ = game.exit_on_key("Escape")
        self.assertEqual(status, 0, game.messages)


class LanNetwork:
    """Two network namespaces joined by a cable: one LAN of two machines."""
    ADDRESSES = ("10.78.0.1", "10.78.0.2")

    def __init__(self):
        self.names = [PREFIX + "-a", PREFIX + "-b"]
        self.made = []
        try:
            for name in self.names:
                self.run("ip", "netns", "add", name)
                self.made.append(name)
                self.run("ip", "-n", name, "link", "set", "lo", "up")
            self.run("ip", "-n", self.names[0], "link", "add", "lan0", "type", "veth", "peer", "name", "lan0",
                     "netns", self.names[1])
            for name, address in zip(self.names, self.ADDRESSES):
                self.run("ip", "-n", name, "addr", "add", address + "/24", "brd", "+", "dev", "lan0")
                self.run("ip", "-n", name, "link", "set", "lan0", "up")
        except BaseException:
            self.close()
            raise

    @staticmethod
    def run(*command):
        subprocess.run(command, check=True, capture_output=True, timeout=TOOL_SECONDS)

    def close(self):
        for name in self.made:
            subprocess.run(["ip", "netns", "del", name], capture_output=True, timeout=TOOL_SECONDS)


def remove_stale_namespaces():
    """Those of earlier runs killed before they could clean up."""
    listed = subprocess.run(["ip", "netns", "list"], capture_output=True, text=True, timeout=TOOL_SECONDS).stdout
    for name, pid in re.findall(r"^(tvom(\d+)-\w+)", listed, re.M):
        if not os.path.exists("/proc/" + pid):
            subprocess.run(["ip", "netns", "del", name], capture_output=True, timeout=TOOL_SECONDS)


class LanTest(TwoDisplays):
    """The host chosen from the games found on the network."""

    def setUp(self):
        if os.geteuid() != 0 or not shutil.which("ip"):
            self.skipTest("network namespaces need root and iproute2")
        remove_stale_namespaces()
        try:
            self.network = LanNetwork()
        except subprocess.CalledProcessError as error:
            self.skipTest("no network namespaces here: %s" % error.stderr.decode(errors="replace").strip())
        self.addCleanup(self.network.close)
        super().setUp()

    def test_join_the_game_found_on_this_network(self):
        a, b = self.network.names
        host = self.start_game(self.displays[0], "lan-host", prefix=("ip", "netns", "exec", a))
        self.host_from_the_menu(host)
        guest = self.start_game(self.displays[1], "lan-guest", prefix=("ip", "netns", "exec", b))
        open_join(guest)
        # The host appears on the list within moments; UP goes from the typed line to it.
        guest.wait_for("lan-game", lambda p: p.bright(FIRST_GAME_LINE) > 100, frames=600)
        guest.key("Up")
        new_scene(guest, ONLINE_SCENE, "Return")
        self.both_play(host, guest)
        self.assertEqual(recent_addresses(guest), ["%s:%d" % (LanNetwork.ADDRESSES[0], DEFAULT_PORT)])


if __name__ == "__main__":
    unittest.main(verbosity=2)
