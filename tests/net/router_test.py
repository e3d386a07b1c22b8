#!/usr/bin/env python3
"""The host's port mapping against Debian's miniupnpd on a router of network
namespaces: a LAN, the router with source NAT, and a WAN. The host asks in
the LAN, a guest joins from the WAN. Needs root; exits 77 (skipped) where
namespaces cannot be made or the daemon is missing."""
import ctypes
import json
import os
import queue
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

MAP_PORT = os.environ.get("TOVRENIX_MAP_PORT", "")
SIM = os.environ.get("TOVRENIX_SIM", "")
SKIP = 77
PORT = 27461
# Generous: a loaded machine may be slow, and every wait ends on an event.
WAIT_S = 60
MAPPING_LIMIT_MS = 4000  # as the game asks

PREFIX = "tvrt%d" % os.getpid()
LAN, ROUTER, WAN, ALONE = (PREFIX + "-" + name for name in ("lan", "router", "wan", "alone"))
# The router's outside address must not be a reserved one, or miniupnpd
# refuses to forward; it exists only inside these namespaces.
WAN_ADDRESS = "5.5.5.1"
GUEST_ADDRESS = "5.5.5.2"
LAN_NET = "10.77.0.0/24"
ROUTER_LAN_ADDRESS = "10.77.0.1"
HOST_ADDRESS = "10.77.0.2"

RULESET = """
table inet filter {
    chain forward {
        type filter hook forward priority 0; policy drop;
        ct state established,related accept
        iifname "rlan" oifname "rwan" accept
        jump miniupnpd
    }
    chain miniupnpd {
    }
    chain prerouting {
        type nat hook prerouting priority -100; policy accept;
        jump prerouting_miniupnpd
    }
    chain postrouting {
        type nat hook postrouting priority 100; policy accept;
        jump postrouting_miniupnpd
        oifname "rwan" masquerade
    }
    chain prerouting_miniupnpd {
    }
    chain postrouting_miniupnpd {
    }
}
"""


def run(*command, check=True):
    return subprocess.run(command, check=check, capture_output=True, text=True, timeout=WAIT_S)


def die_with_parent():
    """Children are killed with this test, however it ends."""
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


def start(namespace, command, **kwargs):
    return subprocess.Popen(["ip", "netns", "exec", namespace, *command], preexec_fn=die_with_parent,
                            text=True, **kwargs)


def stop(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=WAIT_S)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def remove_namespaces(names):
    for name in names:
        run("ip", "netns", "del", name, check=False)


def remove_stale_namespaces():
    """Those of earlier runs that were killed before they could clean up."""
    listed = run("ip", "netns", "list", check=False).stdout
    for name in re.findall(r"^(tvrt(\d+)-\w+)", listed, re.M):
        if not os.path.exists("/proc/" + name[1]):
            remove_namespaces([name[0]])


def build_network():
    for name in (LAN, ROUTER, WAN, ALONE):
        run("ip", "netns", "add", name)
        run("ip", "-n", name, "link", "set", "lo", "up")
    run("ip", "-n", ROUTER, "link", "add", "rlan", "type", "veth", "peer", "name", "lan0", "netns", LAN)
    run("ip", "-n", ROUTER, "link", "add", "rwan", "type", "veth", "peer", "name", "wan0", "netns", WAN)
    for name, device, address in ((ROUTER, "rlan", ROUTER_LAN_ADDRESS + "/24"), (ROUTER, "rwan", WAN_ADDRESS + "/24"),
                                  (LAN, "lan0", HOST_ADDRESS + "/24"), (WAN, "wan0", GUEST_ADDRESS + "/24")):
        run("ip", "-n", name, "addr", "add", address, "dev", device)
        run("ip", "-n", name, "link", "set", device, "up")
    run("ip", "-n", LAN, "route", "add", "default", "via", ROUTER_LAN_ADDRESS)
    run("ip", "netns", "exec", ROUTER, "sysctl", "-qw", "net.ipv4.ip_forward=1")
    subprocess.run(["ip", "netns", "exec", ROUTER, "nft", "-f", "-"], input=RULESET, text=True, check=True,
                   capture_output=True, timeout=WAIT_S)


def lines_of(stream):
    """A queue that receives stream's lines as they come, then None."""
    lines = queue.Queue()

    def read():
        with stream:
            for line in stream:
                lines.put(line.rstrip("\n"))
        lines.put(None)
    threading.Thread(target=read, daemon=True).start()
    return lines


def wait_for_line(lines, pattern, seen):
    """The first line matching pattern, within WAIT_S; every line read is added to seen."""
    end = time.monotonic() + WAIT_S
    while time.monotonic() < end:
        try:
            line = lines.get(timeout=max(0.0, end - time.monotonic()))
        except queue.Empty:
            break
        if line is None:
            break
        seen.append(line)
        if re.search(pattern, line):
            return line
    return None


def redirect_rules():
    """The router's forwarding rules for the port."""
    listed = run("ip", "netns", "exec", ROUTER, "nft", "list", "ruleset").stdout
    return [line.strip() for line in listed.splitlines() if "dport %d" % PORT in line]


class RouterDaemon:
    """miniupnpd on the router, speaking UPnP, NAT-PMP or both."""

    def __init__(self, folder, upnp, natpmp):
        self.config = os.path.join(folder, "miniupnpd.conf")
        with open(self.config, "w") as out:
            out.write("ext_ifname=rwan\nlistening_ip=rlan\nhttp_port=0\nsecure_mode=yes\nsystem_uptime=yes\n"
                      "uuid=3d3cec3a-8cf0-11e0-98ee-001a6bd2d07b\n"
                      "enable_upnp=%s\nenable_natpmp=%s\n" % ("yes" if upnp else "no", "yes" if natpmp else "no") +
                      "allow 1024-65535 %s 1024-65535\ndeny 0-65535 0.0.0.0/0 0-65535\n" % LAN_NET)
        self.process = start(ROUTER, ["miniupnpd", "-f", self.config, "-d", "-P", os.path.join(folder, "pid")],
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.lines = lines_of(self.process.stderr)
        self.log = []
        ready = "Listening for NAT-PMP" if natpmp else "HTTP listening on port"
        self.ready = wait_for_line(self.lines, ready, self.log) is not None

    def close(self):
        stop(self.process)


class Mapping:
    """tovrenix-map-port in the LAN: asks, then holds the mapping until closed."""

    def __init__(self, namespace):
        self.process = start(namespace, [MAP_PORT, str(PORT), str(MAPPING_LIMIT_MS)], stdin=subprocess.PIPE,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.lines = lines_of(self.process.stdout)
        self.out = []
        self.result = wait_for_line(self.lines, r"^RESULT ", self.out)

    def close(self):
        """Lets the mapping go and waits for the program to quit; its output and error text."""
        self.process.stdin.close()
        try:
            with self.process.stderr:
                error = self.process.stderr.read()
            self.process.wait(timeout=WAIT_S)
        finally:
            stop(self.process)
        while wait_for_line(self.lines, r"^LEFT", self.out) is not None:
            pass
        return self.out, error


class RealRouter(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)

    def daemon(self, upnp, natpmp):
        daemon = RouterDaemon(self.folder.name, upnp, natpmp)
        self.addCleanup(daemon.close)
        self.assertTrue(daemon.ready, "\n".join(daemon.log))
        return daemon

    def check_mapping(self):
        mapping = Mapping(LAN)
        self.addCleanup(stop, mapping.process)
        self.assertEqual(mapping.result, "RESULT MAPPED %s:%d" % (WAN_ADDRESS, PORT), mapping.out)
        self.assertTrue(any("dnat ip to %s:%d" % (HOST_ADDRESS, PORT) in rule for rule in redirect_rules()),
                        redirect_rules())
        return mapping

    def check_removed(self, mapping, way):
        out, error = mapping.close()
        self.assertIn("GIVE YOUR FRIEND: %s:%d (%s)" % (WAN_ADDRESS, PORT, way), out)
        # Removed as the program quit.
        self.assertIn("LEFT", out)
        self.assertEqual(redirect_rules(), [])
        self.assertEqual(error, "")

    def test_upnp_maps_a_guest_joins_from_outside_and_the_mapping_is_removed(self):
        self.daemon(upnp=True, natpmp=False)
        mapping = self.check_mapping()
        host = start(LAN, [SIM, "--host", str(PORT), "--updates", "120"], stdout=subprocess.PIPE,
                     stderr=subprocess.PIPE)
        self.addCleanup(stop, host)
        host_errors = lines_of(host.stderr)
        self.assertIsNotNone(wait_for_line(host_errors, "waiting for a player", []))
        guest = start(WAN, [SIM, "--join", "%s:%d" % (WAN_ADDRESS, PORT), "--updates", "120"],
                      stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.addCleanup(stop, guest)
        guest_out, guest_err = guest.communicate(timeout=WAIT_S)
        host_out = host.stdout.read()
        host.wait(timeout=WAIT_S)
        host.stdout.close()
        self.assertEqual((guest.returncode, host.returncode), (0, 0), guest_err)
        # Both played the same match to its end.
        results = [json.loads([line for line in out.splitlines() if line.startswith("{")][-1])
                   for out in (host_out, guest_out)]
        for key in ("updates", "hash"):
            self.assertEqual(results[0][key], results[1][key])
        self.assertEqual(results[0]["updates"], 120)
        self.check_removed(mapping, "UPNP")

    def test_a_router_that_speaks_only_natpmp_is_asked_too(self):
        self.daemon(upnp=False, natpmp=True)
        self.check_removed(self.check_mapping(), "NAT-PMP")

    def test_with_no_route_nothing_but_our_lines_reach_stderr(self):
        mapping = Mapping(ALONE)
        self.addCleanup(stop, mapping.process)
        self.assertEqual(mapping.result, "RESULT NO_ROUTER", mapping.out)
        out, error = mapping.close()
        self.assertEqual(error, "")


def main():
    if os.geteuid() != 0:
        print("skipped: network namespaces need root")
        return SKIP
    missing = [tool for tool in ("ip", "nft", "miniupnpd") if not shutil.which(tool)]
    if missing or not MAP_PORT or not SIM:
        print("skipped: missing %s" % ", ".join(missing or ["TOVRENIX_MAP_PORT/TOVRENIX_SIM"]))
        return SKIP
    remove_stale_namespaces()
    names = [LAN, ROUTER, WAN, ALONE]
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
        remove_namespaces(names)


if __name__ == "__main__":
    sys.exit(main())
