#!/usr/bin/env bash
# Builds and runs every test: unit tests and console scenarios, the window tests under a virtual
# display, the same unit tests and scenarios under the address and undefined-behaviour
# sanitizers, the fuzz targets for a bounded time, and a short benchmark pass that prints figures.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc 2>/dev/null || echo 2)
export CTEST_OUTPUT_ON_FAILURE=1
# No sound card on CI machines: the game must carry on without one.
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
status=0
step() { echo; echo "=== $*"; }

step "build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"

step "unit tests and console scenarios"
(cd build && ctest -j"$jobs" --timeout 600) || status=1

if [ -x build/tests/kerb_window_tests ]; then
  step "window tests (virtual display)"
  xvfb-run -a -s "-screen 0 1280x720x24" build/tests/kerb_window_tests || status=1
fi

# -O0 with line tables builds fastest under the checks (the optimiser is what makes them slow to
# compile); the physics itself runs in the system's optimised Bullet.
step "sanitizer build (address, undefined behaviour)"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" -DKERB_SANITIZE=ON -DKERB_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs" --target kerb_tests kerbline
# Leak checking stays on; the fork-and-kill store test forks under ASan, which is fine.
(cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest -j"$jobs" --timeout 900) || status=1

if command -v clang++ >/dev/null; then
  step "fuzz targets (bounded)"
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKERB_FUZZ=ON >/dev/null
  cmake --build build-fuzz -j"$jobs"
  seconds="${KERB_FUZZ_SECONDS:-20}"
  for f in build-fuzz/fuzz/*_fuzz; do
    name=$(basename "$f" _fuzz)
    corpus_src="fuzz/corpus/${name%%_*}"
    work=$(mktemp -d)
    [ -d "$corpus_src" ] && cp -r "$corpus_src"/. "$work"/
    echo "--- $name for ${seconds}s"
    # Inputs up to 128 KB: room for deeply nested scenes and large save files.
    if ! "$f" -max_total_time="$seconds" -max_len=131072 -print_final_stats=0 -artifact_prefix="$work/" "$work" >"$work/log" 2>&1; then
      tail -40 "$work/log"
      status=1
    else
      grep -E "^Done" "$work/log" || true
    fi
    rm -rf "$work"
  done
fi

step "benchmarks (short pass; figures only, never a failure)"
for b in build/bench/*_bench; do
  [ -x "$b" ] || continue
  KERB_BENCH_SHORT=1 "$b" --benchmark_min_time=0.05 2>&1 | tail -25 || true
done

echo
if [ $status -eq 0 ]; then echo "ALL TESTS PASSED"; else echo "SOME TESTS FAILED"; fi
exit $status
