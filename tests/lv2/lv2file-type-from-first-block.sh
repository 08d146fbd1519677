#!/usr/bin/env bash
# The built LV2 in an offline LV2 file processor, which runs the plug-in as
# fast as it can with the control values given on its command line set before
# the first run: the compressor type given must be the one heard from the
# first block, not after a debounce measured in wall-clock time.
#
#   lv2file-type-from-first-block.sh BUNDLE PLUGIN_URI
# Exit 77 (skipped) where the processor or sox is not installed.
set -euo pipefail

bundle="$1"
uri="$2"
block=512

for tool in lv2file sox; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed (scripts/install-deps.sh installs it)"
        exit 77
    fi
done

source "$(dirname "$0")/../support/scratch-work.sh" rm4812-lv2file

export HOME="$work/home"
export LV2_PATH="$HOME/.lv2"
mkdir -p "$LV2_PATH"
cp -r "$bundle" "$LV2_PATH/rm4812.lv2"

# Two seconds of a loud stereo tone, in 32-bit float so nothing clips.
sox -n -r 48000 -c 2 -b 32 -e floating-point "$work/tone.wav" synth 2 sine 220 vol 0.8

# render NAME TYPE: the tone through the plug-in with that type and a strong
# compression; the first block's left channel goes to NAME.txt, one sample a line.
render() {
    local name="$1" type="$2"
    lv2file -b "$block" --ignore-clipping -i "$work/tone.wav" -o "$work/$name.wav" \
        -p "compressorType:$type" -p compressor:0.8 "$uri" >"$work/$name.log" 2>&1 \
        || { cat "$work/$name.log"; echo "FAIL: lv2file could not render $name"; exit 1; }
    sox "$work/$name.wav" -t dat - trim 0 "${block}s" 2>/dev/null | awk '!/^;/ { print $2 }' >"$work/$name.txt"
    [ "$(wc -l <"$work/$name.txt")" -eq "$block" ] || { echo "FAIL: $name rendered no full first block"; exit 1; }
}

render vca 0
render fet 0.5
render opto 1

# The models differ by far more than this from the first samples on (the VCA
# model's output has the opposite sign); a render that still plays the VCA
# model in its first block matches it exactly.
failed=0
for name in fet opto; do
    largest="$(paste "$work/vca.txt" "$work/$name.txt" | awk '{ d = $1 - $2; if (d < 0) d = -d; if (d > m) m = d } END { print m + 0 }')"
    echo "first block: largest difference between $name and vca: $largest"
    if ! awk -v d="$largest" 'BEGIN { exit !(d > 0.05) }'; then
        echo "FAIL: the $name render plays the VCA model in its first block"
        failed=1
    fi
done
exit "$failed"
