#!/usr/bin/env bash
# Configures and builds everything into ./build (or $BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build}"
BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}"
# CI fails on any warning in the project's own files; users' builds only warn.
WERROR=()
if [ "${CI:-}" = true ]; then
    WERROR=(-DRM4812_WERROR=ON)
fi
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="$BUILD_TYPE" "${WERROR[@]}" "$@"
cmake --build "$BUILD_DIR" -j "$(nproc)"
