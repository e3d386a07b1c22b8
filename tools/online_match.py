"""Runs one online match of two tovrenix-sim peers through tovrenix-relay on
127.0.0.1: the host, the relay in front of it, and the guest joining the
relay. Used by the online tests and the online benchmark."""
import json
import re
import subprocess
import time


def _read_port(stream, pattern, limit_s):
    """The first number matching pattern on a line of stream, within limit_s."""
    end = time.monotonic() + limit_s
    while time.monotonic() < end:
        line = stream.readline()
        if not line:
            break
        found = re.search(pattern, line)
        if found:
            return int(found.group(1))
    raise RuntimeError("no port announced")


def run_match(sim, relay, updates, relay_args=(), host_args=(), guest_args=(), limit_s=None):
    """Plays updates frames; returns (host result, guest result, exit codes).
    A result is the peer's JSON line, or None when it printed none."""
    limit_s = limit_s or updates / 60.0 * 3 + 30
    host = subprocess.Popen([sim, "--host", "0", "--updates", str(updates), *host_args],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    procs = [host]
    try:
        host_port = _read_port(host.stderr, r"port (\d+)", 10)
        line = subprocess.Popen([relay, "--to", str(host_port), *relay_args],
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        procs.append(line)
        relay_port = _read_port(line.stdout, r"^(\d+)$", 10)
        guest = subprocess.Popen([sim, "--join", "127.0.0.1:%d" % relay_port, "--updates", str(updates),
                                  *guest_args], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        procs.append(guest)
        outputs = []
        for peer in (host, guest):
            out, err = peer.communicate(timeout=limit_s)
            outputs.append((out, err, peer.returncode))
        results = []
        for out, err, _ in outputs:
            lines = [l for l in out.splitlines() if l.startswith("{")]
            results.append(json.loads(lines[-1]) if lines else None)
        return results[0], results[1], [code for _, _, code in outputs], [err for _, err, _ in outputs]
    finally:
        for proc in procs:
            if proc.poll() is None:
                proc.terminate()
                proc.wait(timeout=10)
            for stream in (proc.stdout, proc.stderr):
                if stream:
                    stream.close()
