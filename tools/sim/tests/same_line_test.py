#!/usr/bin/env python3
"""tovrenix-sim gives the same line with and without pictures: drawing
changes nothing of the match, and bubbles age alike when nothing is drawn."""
import json
import os
import shutil
import subprocess
import sys
import tempfile

SIM = os.environ["TOVRENIX_SIM"]
ASSETS = os.environ["TOVRENIX_ASSETS"]
# A moment of a demo with a burst of bubbles in flight.
UPDATES = 2000


def run(workdir, *extra):
    out = subprocess.run([SIM, "--workdir", workdir, "--updates", str(UPDATES), *extra],
                         check=True, capture_output=True, text=True, timeout=240).stdout
    line = json.loads(out)
    del line["us_per_update"]
    return line


def main():
    with tempfile.TemporaryDirectory() as workdir:
        for name in os.listdir(ASSETS):
            shutil.copy(os.path.join(ASSETS, name), workdir)
        plain = run(workdir)
        drawn = run(workdir, "--shot", f"{UPDATES}:{os.path.join(workdir, 'last.png')}")
    if plain != drawn:
        print(f"without pictures: {plain}\nwith pictures:    {drawn}", file=sys.stderr)
        return 1
    if plain["effects"] == 0:
        print("no bubbles in flight at the compared moment", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
