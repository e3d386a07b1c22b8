#!/usr/bin/env python3
"""Games on this network across two network namespaces joined by a veth
pair: a host announces in one, a browser in the other finds it by broadcast
(the host is not on the browser's loopback) and loses it once it stops; and
in a third namespace with no network at all, games on the same machine.
Needs root; exits 77 (skipped) where namespaces cannot be made."""
import ctypes
import os
import queue
import re
import shutil
import signal
import subprocess
import sys
import threading
import time
import unittest

PROBE = os.environ.get("TOVRENIX_LAN_PROBE", "")
SKIP = 77
# Generous: a loaded machine may be slow, and every wait ends on an event.
WAIT_S = 60
# What a player is promised: a game listed within 2 s of opening the list,
# gone within 2 s after its host stops.
PROMISE_MS = 2000

PREFIX = "tvlan%d" % os.getpid()
HOST, GUEST, ALONE = PREFIX + "-host", PREFIX + "-guest", PREFIX + "-alone"
HOST_ADDRESS, GUEST_ADDRESS = "10.78.0.1", "10.78.0.2"
GAME_PORT = 27461


def run(*command, check=True):
    return subprocess.run(command, check=check, capture_output=True, text=True, timeout=WAIT_S)


def die_with_parent():
    """Children are killed with this test, however it ends."""
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


def start(namespace, *arguments):
    return subprocess.Popen(["ip", "netns", "exec", namespace, PROBE, *arguments], preexec_fn=die_with_parent,
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def stop(process):
    if process.poll() is None:
        process.kill()
    process.wait()
    for stream in (process.stdin, process.stdout, process.stderr):
        if stream:
            stream.close()


def remove_namespaces(names):
    for name in names:
        run("ip", "netns", "del", name, check=False)


def remove_stale_namespaces():
    """Those of earlier runs that were killed before they could clean up."""
    listed = run("ip", "netns", "list", check=False).stdout
    for name in re.findall(r"^(tvlan(\d+)-\w+)", listed, re.M):
        if not os.path.exists("/proc/" + name[1]):
            remove_namespaces([name[0]])


def build_network():
    """Two machines on one LAN, with no route beyond it."""
    for name in (HOST, GUEST, ALONE):
        run("ip", "netns", "add", name)
        run("ip", "-n", name, "link", "set", "lo", "up")
    run("ip", "-n", HOST, "link", "add", "lan0", "type", "veth", "peer", "name", "lan0", "netns", GUEST)
    for name, address in ((HOST, HOST_ADDRESS), (GUEST, GUEST_ADDRESS)):
        run("ip", "-n", name, "addr", "add", address + "/24", "brd", "+", "dev", "lan0")
        run("ip", "-n", name, "link", "set", "lan0", "up")


def lines_of(stream):
    """A queue that receives stream's lines as they come, then None."""
    lines = queue.Queue()

    def read():
        for line in stream:
            lines.put(line.rstrip("\n"))
        lines.put(None)
    threading.Thread(target=read, daemon=True).start()
    return lines


def wait_for_line(lines, pattern, seen):
    """The match of the first line matching pattern, within WAIT_S; every line read is added to seen."""
    end = time.monotonic() + WAIT_S
    while time.monotonic() < end:
        try:
            line = lines.get(timeout=max(0.0, end - time.monotonic()))
        except queue.Empty:
            break
        if line is None:
            break
        seen.append(line)
        match = re.search(pattern, line)
        if match:
            return match
    return None


class Probe:
    def __init__(self, namespace, *arguments):
        self.process = start(namespace, *arguments)
        self.lines = lines_of(self.process.stdout)
        self.seen = []

    def wait(self, pattern):
        return wait_for_line(self.lines, pattern, self.seen)

    def close(self):
        stop(self.process)


class GamesOnThisNetwork(unittest.TestCase):
    def probe(self, namespace, *arguments):
        probe = Probe(namespace, *arguments)
        self.addCleanup(probe.close)
        return probe

    def test_a_host_on_the_lan_is_found_by_broadcast_and_lost_when_it_stops(self):
        host = self.probe(HOST, "announce", "den-pc", str(GAME_PORT), "1.4.0-test")
        self.assertIsNotNone(host.wait(r"^LISTENING \d+$"), host.seen)
        opened_ms = time.monotonic() * 1000
        guest = self.probe(GUEST, "browse", str(WAIT_S * 1000))
        found = guest.wait(r"^FOUND (\d+) (.*)$")
        self.assertIsNotNone(found, guest.seen)
        # Only ever at its LAN address: the guest's loopback holds no game.
        self.assertEqual(found.group(2), "den-pc %s %d 1.4.0-test" % (HOST_ADDRESS, GAME_PORT))
        # Counted from before the browser even started.
        self.assertLess(int(found.group(1)) - opened_ms, PROMISE_MS)

        host.process.stdin.close()
        left = host.wait(r"^LEFT (\d+)$")
        self.assertIsNotNone(left, host.seen)
        gone = guest.wait(r"^GONE (\d+) den-pc %s %d$" % (re.escape(HOST_ADDRESS), GAME_PORT))
        self.assertIsNotNone(gone, guest.seen)
        self.assertLess(int(gone.group(1)) - int(left.group(1)), PROMISE_MS)
        self.assertEqual([line for line in guest.seen if line.startswith("FOUND")], [found.group(0)])

    def assert_two_hosts_found(self, host_namespace, guest_namespace, address):
        for port in (GAME_PORT, GAME_PORT + 1):
            host = self.probe(host_namespace, "announce", "den-pc", str(port), "1.4.0-test")
            self.assertIsNotNone(host.wait(r"^LISTENING \d+$"), host.seen)
        guest = self.probe(guest_namespace, "browse", str(WAIT_S * 1000))
        ports = set()
        while len(ports) < 2:
            found = guest.wait(r"^FOUND \d+ den-pc %s (\d+) " % re.escape(address))
            self.assertIsNotNone(found, guest.seen)
            ports.add(int(found.group(1)))
        self.assertEqual(ports, {GAME_PORT, GAME_PORT + 1})

    def test_two_hosts_on_one_machine_are_both_found_from_the_lan(self):
        self.assert_two_hosts_found(HOST, GUEST, HOST_ADDRESS)

    def test_with_no_network_two_hosts_on_this_machine_are_both_found(self):
        # Only loopback: its broadcast reaches both hosts, where a query to
        # 127.0.0.1 would reach only the last to open the port.
        self.assert_two_hosts_found(ALONE, ALONE, "127.0.0.1")

def main():
    if os.geteuid() != 0:
        print("skipped: network namespaces need root")
        return SKIP
    if not shutil.which("ip") or not PROBE:
        print("skipped: missing %s" % ("ip" if not shutil.which("ip") else "TOVRENIX_LAN_PROBE"))
        return SKIP
    remove_stale_namespaces()
    # A kill ends the test through the cleanup below as well.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    try:
        try:
            build_network()
        except (subprocess.CalledProcessError, OSError) as error:
            print("skipped: cannot build the namespaces: %s" % getattr(error, "stderr", error))
            return SKIP
        result = unittest.main(exit=False, argv=sys.argv[:1]).result
        return 0 if result.wasSuccessful() else 1
    finally:
        remove_namespaces([HOST, GUEST, ALONE])


if __name__ == "__main__":
    sys.exit(main())
