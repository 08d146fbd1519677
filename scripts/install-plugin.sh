#!/usr/bin/env bash
# Installs what scripts/build.sh built, through CMake's install rules
# (cmake/Install.cmake): the VST3 and LV2 bundles into ~/.vst3 and ~/.lv2, the
# standalone app into ~/.local/bin as lumidor-rm4812 with a menu entry, all
# stripped of their debug information. Arguments go to cmake --install, e.g.
# `--prefix /usr` for the system folders. `cmake --build build --target uninstall`
# removes what was installed.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build}"
if [ ! -f "$BUILD_DIR/cmake_install.cmake" ]; then
    echo "install-plugin: $BUILD_DIR is not a configured build tree; run scripts/build.sh first" >&2
    exit 1
fi
cmake --install "$BUILD_DIR" --strip "$@"
