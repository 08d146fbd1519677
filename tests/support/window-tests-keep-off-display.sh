#!/usr/bin/env bash
# The window tests, run plainly with ctest while DISPLAY names a display that
# stands for a developer's desktop, leave that display alone: no window is
# created there, the pointer does not move and no key arrives. The display is
# watched for the whole run, so a window opened and closed again is seen too.
#
#   window-tests-keep-off-display.sh BUILD_DIR TEST_REGEX [CTEST]
# TEST_REGEX picks the window tests to run (at least one test program's and
# one script's); CTEST is the ctest program (default: ctest on the PATH).
# Exit 77 (skipped) without Xvfb, xev or xdotool.
set -euo pipefail
build_dir="$1"
regex="$2"
ctest="${3:-ctest}"

for tool in xev xdotool; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed (scripts/install-deps.sh installs it)"
        exit 77
    fi
done

# The stand-in desktop.
source "$(dirname "$0")/own-display.sh"
desktop="$DISPLAY"
xdotool mousemove 7 9
pointer_before="$(xdotool getmouselocation)"

# Every window made on the screen, every pointer move and key there.
xev -display "$desktop" -root -event substructure -event mouse -event keyboard >"$work/events.log" 2>&1 &
pids+=("$!")
sleep 0.5

status=0
"$ctest" --test-dir "$build_dir" -R "$regex" --no-tests=error --output-on-failure >"$work/ctest.log" 2>&1 || status=$?
sleep 0.5
pointer_after="$(xdotool getmouselocation)"
cat "$work/ctest.log"

failed=0
if [ "$status" -ne 0 ]; then
    echo "FAIL: the window tests failed (ctest status $status)"
    failed=1
fi
# A skipped test proves nothing here.
if grep -q "Skipped\|Not Run" "$work/ctest.log" || ! grep -q "100% tests passed" "$work/ctest.log"; then
    echo "FAIL: not every window test ran and passed"
    failed=1
fi
ran="$(grep -c "Test *#[0-9]*: " "$work/ctest.log" || true)"
if [ "$ran" -lt 2 ]; then
    echo "FAIL: only $ran test(s) matched $regex"
    failed=1
fi
if grep -q "CreateNotify\|MapNotify" "$work/events.log"; then
    echo "FAIL: windows were made on the display DISPLAY names:"
    grep -A2 "CreateNotify\|MapNotify" "$work/events.log" | head -20
    failed=1
fi
if grep -q "MotionNotify\|ButtonPress\|KeyPress" "$work/events.log" || [ "$pointer_before" != "$pointer_after" ]; then
    echo "FAIL: the pointer or the keys were used on the display DISPLAY names ($pointer_before, then $pointer_after)"
    failed=1
fi
[ "$failed" -eq 0 ] && echo "ok: $ran window tests ran and left $desktop alone"
exit "$failed"
