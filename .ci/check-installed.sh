#!/usr/bin/env bash
# Run after the README's first command, under the same HOME: the three
# installed artefacts are there and load, and the demo renders were written.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build}"

fail() {
    echo "check-installed: $*" >&2
    exit 1
}

vst3="$HOME/.vst3/Lumidor RM4812.vst3"
lv2="$HOME/.lv2/Lumidor RM4812.lv2"
app="$HOME/.local/bin/lumidor-rm4812"

for file in "$vst3/Contents/x86_64-linux/Lumidor RM4812.so" "$lv2/manifest.ttl" "$lv2/libLumidor RM4812.so"; do
    [ -f "$file" ] || fail "not installed: $file"
done
[ -x "$app" ] || fail "not installed: $app"
if ldd "$app" | grep -q 'not found'; then
    fail "$app misses libraries: $(ldd "$app" | grep 'not found')"
fi

# The real-host tests that load a bundle and look at it, and the round trips in
# the DAW, loading the installed (stripped) bundles instead of the built ones
# (on a virtual display, for the plug-in's window).
display=()
if [ -z "${DISPLAY:-}" ]; then
    display=(xvfb-run -a -s "-screen 0 1280x1024x24")
fi
RM4812_VST3="$vst3" RM4812_LV2="$lv2" "${display[@]}" \
    ctest --test-dir "$BUILD_DIR" -R '^(Formats/PluginInHost|PluginInVst3Host|daw\.RoundTrip)\.' --no-tests=error --output-on-failure

# The app must start and open its window on a virtual display (without a
# sound card, as here); it is stopped once the window is there. timeout makes
# sure that it never outlives the check.
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
status=0
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    timeout -k 5 60 "$1" >"$2" 2>&1 &
    app=$!
    for _ in $(seq 60); do
        if xwininfo -root -tree | grep -q "\"Lumidor RM4812\": "; then
            kill "$app"
            exit 0
        fi
        kill -0 "$app" 2>/dev/null || exit 2
        sleep 0.5
    done
    kill "$app"
    exit 3' check "$app" "$log" || status=$?
case "$status" in
    0) echo "check-installed: the standalone app opened its window" ;;
    2) cat "$log" >&2; fail "$app stopped by itself before opening a window" ;;
    *) cat "$log" >&2; fail "$app opened no window within 30 s (status $status)" ;;
esac

for name in input VCA FET Opto; do
    wav="demo/$name.wav"
    [ -s "$wav" ] || fail "no demo render $wav"
    seconds="$(soxi -V1 -D "$wav")" || fail "$wav is not a readable sound file"
    awk -v s="$seconds" 'BEGIN { exit !(s > 7.99 && s < 8.01) }' || fail "$wav lasts $seconds s, not 8 s"
done
echo "check-installed: VST3, LV2 and the standalone app are installed and load; the demo renders are written"
