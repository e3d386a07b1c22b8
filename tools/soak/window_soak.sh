#!/usr/bin/env bash
# Runs tovrenix-window-soak (built in build/bin) under an Xvfb display of its
# own, in a scratch copy of the game's folder, for MINUTES (default 15).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
minutes="${1:-15}"
bin="$root/build/bin"
work="$(mktemp -d)"
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
cp "$root"/assets/* "$work"/

exec {fd}<> <(:)
Xvfb -displayfd "$fd" -screen 0 1024x768x24 -nolisten tcp 2>/dev/null &
xvfb=$!
read -r -u "$fd" display
cd "$work"
DISPLAY=":$display" SDL_AUDIODRIVER=dummy "$bin/tovrenix-window-soak" "$minutes"
