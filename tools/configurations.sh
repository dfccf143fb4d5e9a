#!/usr/bin/env bash
# The builds beyond the presets, as a distribution and a user make them, each into a folder of
# its own under build/ and kept there, so a second run only rebuilds what changed:
#   debian-flags  Unix Makefiles, Release, dpkg-buildflags' flags, warnings as errors; its tests
#   clang         clang++, warnings as errors; its tests
#   refused       the portable folder under /usr/local, which configure must refuse
#   package       the package preset's .deb, checked by lintian --pedantic (no E: or W:)
# tools/test.sh runs it after the presets.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${DAYFRAMES_JOBS:-$(nproc)}  # all the cores in CI; fewer on a shared machine
fail() { echo "FAIL: $*" >&2; exit 1; }
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-/tmp/dayframes-runtime-$(id -u)}"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"

echo "== debian-flags: Makefiles, Release, dpkg-buildflags"
# debhelper passes CPPFLAGS inside CXXFLAGS, as here: CMake reads no CPPFLAGS.
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
  LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  cmake -S . -B build/debian-flags -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build build/debian-flags -j "$jobs" >/dev/null
ctest --test-dir build/debian-flags -j "$jobs" --output-on-failure

echo "== clang"
CXX=clang++ cmake -S . -B build/clang -G Ninja -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build build/clang -j "$jobs" >/dev/null
ctest --test-dir build/clang -j "$jobs" --output-on-failure

echo "== refused: the portable folder under /usr/local"
rm -rf build/refused
if cmake -S . -B build/refused -DDAYFRAMES_INSTALL=portable >build/refused.log 2>&1; then
  fail "configure took a portable folder under /usr/local"
fi
# CMake wraps the message's lines.
tr -s ' \n' ' ' <build/refused.log | grep -q "not installed into /usr/local" ||
  fail "no reason given: $(cat build/refused.log)"
rm -rf build/refused build/refused.log

echo "== package: lintian --pedantic"
cmake --preset package >/dev/null
cmake --build --preset package -j "$jobs" >/dev/null
rm -f build/package/dayframes_*.deb
(cd build/package && cpack -G DEB >/dev/null)
# As root (CI) lintian says so on standard error; its findings go to standard output.
lintian --pedantic --fail-on error,warning build/package/dayframes_*.deb
echo "PASS: every configuration builds and passes; the package is lintian-clean"
