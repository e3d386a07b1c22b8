"""An Xvfb server of our own, on a display number it picks itself so that
runs never collide; used by the end-to-end tests and the fixture recorder."""
import os
import subprocess
import time

import child_processes


class Display:
    """An Xvfb server of our own for the whole run, its screen WIDTHxHEIGHTxDEPTH."""

    def __init__(self, screen="1024x768x24"):
        self.screen = screen

    def __enter__(self):
        read_end, write_end = os.pipe()
        self.server = child_processes.start(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", self.screen, "-nolisten", "tcp"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        # Xvfb writes the number once it takes connections; an empty line means it ended.
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            child_processes.kill(self.server)
            raise RuntimeError("Xvfb did not start")
        self.name = ":" + number
        self.wait_for_clients()
        return self

    def wait_for_clients(self):
        """Until a client is served: the number comes as the server listens,
        and a program started at once must find it answering."""
        deadline = time.monotonic() + 60
        while subprocess.run(["xdpyinfo", "-display", self.name], stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL, timeout=30).returncode != 0:
            if time.monotonic() > deadline or self.server.poll() is not None:
                child_processes.kill(self.server)
                raise RuntimeError("Xvfb on " + self.name + " serves no client")
            time.sleep(0.1)

    def __exit__(self, *exc):
        self.server.terminate()
        try:
            self.server.wait(timeout=60)
        finally:
            child_processes.kill(self.server)
