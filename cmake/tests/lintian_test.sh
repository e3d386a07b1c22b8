#!/bin/sh
# Makes the Debian package of the build folder BUILD in a folder of its own
# and has lintian check it: no error and no warning, apart from the tags named
# in ALLOWED (comma-separated), those that an unset maintainer causes.
# Exits 77, a skip, where lintian is not installed.
set -eu
build=$1
allowed=${2:-}
if ! command -v lintian >/dev/null 2>&1; then
  echo "lintian is not installed: the package is not checked"
  exit 77
fi
out=$build/lintian-test
rm -rf "$out"
mkdir -p "$out"
# Made as a person makes it (cpack first brings the build up to date).
if ! (cd "$build" && cpack -G DEB -B "$out") >"$out/cpack.log" 2>&1; then
  cat "$out/cpack.log"
  exit 1
fi
set -- "$out"/*.deb
echo "checking $1"
dpkg-deb --info "$1" | grep -E '^ (Package|Version|Section|Maintainer):'
status=0
lintian --no-cfg --display-level '>=warning' --fail-on error,warning \
  ${allowed:+--suppress-tags "$allowed"} "$1" || status=$?
rm -rf "$out"
exit $status
