# Sourced by test scripts that open windows or drive the pointer and keys: a
# virtual display (Xvfb) of the script's own, whatever DISPLAY says, exported
# as DISPLAY, so that a developer's desktop is never clicked or typed into.
# It takes the first free display number from one of its own, so scripts run
# in parallel each get their own. Exits the script with 77 (skipped) where
# Xvfb is not installed.
#
#   source own-display.sh                  a bare display
#   source own-display.sh window-manager   with a small window manager
#                                          (openbox, where installed) on it
#
# The server (and the window manager) join the script's pids array and stop
# at exit; the scratch folder and that clean-up come from scratch-work.sh,
# sourced here when the script has not done so yet.

if [ -z "${work:-}" ]; then
    source "$(dirname "${BASH_SOURCE[0]}")/scratch-work.sh" rm4812-display
fi

unset DISPLAY
if ! command -v Xvfb >/dev/null 2>&1; then
    echo "SKIP: Xvfb is not installed (scripts/install-deps.sh installs it)"
    exit 77
fi

# Numbers well above the ones desktops use, and never :0, where a program
# that finds no DISPLAY goes by default: a tool run beside the tests would
# otherwise connect to this server and lose it when the script ends. Spread
# by process, so that scripts starting together rarely try the same number.
first_display=$((100 + $$ % 800))
for number in $(seq "$first_display" $((first_display + 63))); do
    : >"$work/display-number"
    Xvfb ":$number" -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display-number" >"$work/xvfb.log" 2>&1 &
    server="$!"
    for _ in $(seq 300); do
        if grep -q '^[0-9][0-9]*$' "$work/display-number" 2>/dev/null; then
            export DISPLAY=":$number"
            pids+=("$server")
            break
        fi
        kill -0 "$server" 2>/dev/null || break
        sleep 0.1
    done
    [ -n "${DISPLAY:-}" ] && break
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
done
if [ -z "${DISPLAY:-}" ]; then
    echo "FAIL: the virtual display did not start"
    cat "$work/xvfb.log"
    exit 1
fi

# Users have a window manager, and it takes part in who gets the keyboard (it
# gives the focus to the window clicked into, with the click's time).
# Where openbox is not installed, the script runs without one.
if [ "${1:-}" = window-manager ] && command -v openbox >/dev/null 2>&1; then
    openbox >"$work/wm.log" 2>&1 &
    pids+=("$!")
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
        sleep 0.1
    done
fi
