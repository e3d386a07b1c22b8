#!/usr/bin/env python3
"""Dependencies point downwards: the folders below the shell include nothing
from the shell, the online screen or the tools, and the network code knows no
match. Fails naming each include that breaks a rule."""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)

# folder -> the folders none of its files may include
RULES = {
    "game/scene": ["game/shell", "game/online", "tools", "game/match", "game/menu", "game/replay", "game/net"],
    "game/platform": ["game/shell", "game/online", "tools", "game/scene", "game/match", "game/menu", "game/replay"],
    "game/match": ["game/shell", "game/online", "tools", "game/menu", "game/replay", "game/net"],
    "game/menu": ["game/shell", "game/online", "tools", "game/replay", "game/net"],
    "game/replay": ["game/shell", "game/online", "tools", "game/net"],
    "game/replay_screens": ["game/shell", "game/online", "tools", "game/net"],
    "game/net": ["game/shell", "game/online", "tools", "game/match", "game/replay", "game/menu"],
    "game/snapshot": ["game/shell", "game/online", "tools", "game/menu", "game/net"],
    "common": ["game", "tools", "settings_tool"],
}


def broken_includes():
    for folder, forbidden in RULES.items():
        for path in sorted((ROOT / folder).rglob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            for included in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
                if any(included.startswith(f + "/") for f in forbidden):
                    yield f"{path.relative_to(ROOT)} includes {included}"


def main():
    broken = list(broken_includes())
    for line in broken:
        print(line)
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main())
