#!/usr/bin/env bash
# Copies the built VST3 and LV2 bundles into the user's plug-in folders.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build}"
ARTEFACTS="$(find "$BUILD_DIR/LumidorRM4812_artefacts" -maxdepth 1 -mindepth 1 -type d | head -n 1)"
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/Lumidor RM4812.vst3" "$HOME/.lv2/Lumidor RM4812.lv2"
cp -r "$ARTEFACTS/VST3/Lumidor RM4812.vst3" "$HOME/.vst3/"
cp -r "$ARTEFACTS/LV2/Lumidor RM4812.lv2" "$HOME/.lv2/"
echo "Installed into $HOME/.vst3 and $HOME/.lv2"
