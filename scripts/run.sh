#!/usr/bin/env bash
# Builds Kerbline and runs it: in a window when there is a display, otherwise the headless demo.
# Extra arguments go to the game (try --help).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs" --target kerbline
exec ./build/kerbline "$@"
