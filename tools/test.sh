#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: a normal build, and one under
# AddressSanitizer + UndefinedBehaviorSanitizer; then the other configurations a distribution
# and a user build (tools/configurations.sh: Makefiles with Debian's flags, clang, the package).
#   bash tools/test.sh                      both presets, every test, every configuration
#   bash tools/test.sh default -LE desktop  one preset; the rest goes to ctest
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh

# Tests need no display: each draws offscreen (tests/CMakeLists.txt) or starts its own desktop.
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-/tmp/dayframes-runtime-$(id -u)}"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
jobs=${DAYFRAMES_JOBS:-$(nproc)}  # all the cores in CI; DAYFRAMES_JOBS=8 on a shared machine
export DAYFRAMES_JOBS=$jobs

presets=(default asan)
configurations=yes
if [ $# -gt 0 ]; then
  presets=("$1")
  configurations=
  shift
fi
for preset in "${presets[@]}"; do
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "== $preset tests"
  ctest --preset "$preset" -j "$jobs" "$@"
done
if [ -n "$configurations" ]; then bash tools/configurations.sh; fi
