#!/usr/bin/env bash
# Installs what is missing, builds every test with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-tests/ and runs them all through CTest,
# then plays the replay fixtures in a Release build and runs every fuzz target
# for a short fixed time (tools/fuzz.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/tools/install_deps.sh"
cmake -S "$root" -B "$root/build-tests" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DTOVRENIX_TESTS=ON -DTOVRENIX_SANITIZE=ON
cmake --build "$root/build-tests"
cd "$root/build-tests"
ctest --output-on-failure -j2 --timeout 600
bash "$root/tools/check_fixtures_release.sh"
bash "$root/tools/fuzz.sh"
