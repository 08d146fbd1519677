#!/usr/bin/env bash
# Builds and runs every test (unit, processor, editor and real-host tests).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build}"
bash scripts/build.sh

# The audio thread against the control threads (parameters, programs, A/B
# switches, state calls, refresh flags), in a thread-sanitizer build of the
# unit tests (only that program is built there, and only those tests run).
TSAN_BUILD_DIR="${TSAN_BUILD_DIR:-build-tsan}"
cmake -S . -B "$TSAN_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRM4812_TSAN=ON -DRM4812_BUILD_BENCH=OFF
cmake --build "$TSAN_BUILD_DIR" -j "$(nproc)" --target rm4812_tests
TSAN_OPTIONS="halt_on_error=1 ${TSAN_OPTIONS:-}" "$TSAN_BUILD_DIR/tests/rm4812_tests" --gtest_filter='AudioPathConcurrency.*:ProcessorThreads.*'

# Editor tests open windows: give them a virtual display when there is none.
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir "$BUILD_DIR" -j "$(nproc)" --output-on-failure
fi
ctest --test-dir "$BUILD_DIR" -j "$(nproc)" --output-on-failure
