#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program from its build folder (it writes its
# frames beside itself, so there).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"
exec build/default/app/dayframes
