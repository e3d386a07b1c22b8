#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang into build-fuzz/ and
# runs each for FUZZ_SECONDS (default 30) on a scratch copy of its seed corpus,
# so the repository's corpus never grows. Fails when any target finds a
# crash, a leak or a time-out; the input is kept in build-fuzz/findings/.
# Usage: tools/fuzz.sh [TARGET...]   (names as in tests/fuzz/<name>_fuzz.cpp)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${FUZZ_SECONDS:-30}"
build="$root/build-fuzz"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTOVRENIX_FUZZ=ON >/dev/null
cmake --build "$build"

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for binary in "$build"/bin/*_fuzz; do
    name="$(basename "$binary")"
    targets+=("${name%_fuzz}")
  done
fi

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failed=()
for name in "${targets[@]}"; do
  corpus="$scratch/$name"
  findings="$build/findings/$name"
  mkdir -p "$corpus" "$findings"
  if [ -d "$root/tests/fuzz/corpus/$name" ]; then
    cp -r "$root/tests/fuzz/corpus/$name/." "$corpus/"
  fi
  echo "fuzz: $name for ${seconds}s"
  if ! (cd "$scratch" && "$build/bin/${name}_fuzz" -max_total_time="$seconds" -timeout=10 \
          -artifact_prefix="$findings/" -print_final_stats=1 "$corpus" >"$findings/log.txt" 2>&1); then
    failed+=("$name")
    tail -n 40 "$findings/log.txt" >&2
  fi
  grep -E "^stat::number_of_executed_units|^Done " "$findings/log.txt" || true
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: findings in ${failed[*]} (inputs in $build/findings/)" >&2
  exit 1
fi
echo "fuzz: no findings"
