#!/usr/bin/env bash
# Renders a short demo loop through each of the three circuits into ./demo/
# (input.wav is the unprocessed loop), using the VST3 bundle in ./build.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build}"
OUT_DIR="${DEMO_DIR:-demo}"

# Quiet unless something fails, so that the last lines say where things are.
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
quietly() {
    if ! "$@" >>"$log" 2>&1; then
        cat "$log" >&2
        echo "render-demo: failed: $*" >&2
        exit 1
    fi
}

quietly cmake --build "$BUILD_DIR" -j "$(nproc)" --target rm4812_render
RENDER="$(find "$BUILD_DIR/tools/render" -type f -name rm4812_render -perm -u+x | head -n 1)"
if [ -z "$RENDER" ]; then
    echo "render-demo: rm4812_render was not built in $BUILD_DIR" >&2
    exit 1
fi

mkdir -p "$OUT_DIR"
quietly "$RENDER" --signal beat --seconds 8 --on 0 --out "$OUT_DIR/input.wav"
for type in VCA FET Opto; do
    quietly "$RENDER" --in "$OUT_DIR/input.wav" --type "$type" --compressor 0.7 --release 0.4 --level 0.5 --link 1 \
        --out "$OUT_DIR/$type.wav"
done
echo "Demo renders are in $(cd "$OUT_DIR" && pwd)/: input.wav (the loop, unprocessed), VCA.wav, FET.wav, Opto.wav"
