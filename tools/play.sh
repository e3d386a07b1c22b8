#!/usr/bin/env bash
# Installs what is missing, builds the Release game into build/ and starts it
# in its working folder build/bin.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/tools/install_deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$root/build"
cd "$root/build/bin"
exec ./tovrenix
