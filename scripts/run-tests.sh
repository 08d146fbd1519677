#!/usr/bin/env bash
# Builds and runs every test (unit, processor, editor and real-host tests).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build}"
bash scripts/build.sh
# Editor tests open windows: give them a virtual display when there is none.
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir "$BUILD_DIR" -j "$(nproc)" --output-on-failure
fi
ctest --test-dir "$BUILD_DIR" -j "$(nproc)" --output-on-failure
