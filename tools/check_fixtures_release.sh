#!/usr/bin/env bash
# Plays every replay fixture with a Release tovrenix-sim (build/), checking
# each stored hash: the optimised build must replay what the test build does.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build" --target tovrenix-sim
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
for fixture in "$root"/game/replay/tests/fixtures/*.tvr; do
  echo "release replay: $(basename "$fixture")"
  "$root/build/bin/tovrenix-sim" --workdir "$scratch" --replay "$fixture"
done
