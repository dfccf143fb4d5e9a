#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: a normal build, and one under
# AddressSanitizer + UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh

# Tests need no display: Qt draws offscreen.
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-/tmp/dayframes-runtime-$(id -u)}"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
jobs=$(nproc)

for preset in default asan; do
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "== $preset tests"
  ctest --preset "$preset" -j "$jobs"
done
