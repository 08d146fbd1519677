#!/usr/bin/env bash
# The built LV2's window in a GUI build of the JACK host (jalv.gtk3 or
# jalv.qt5), used as a user does: click FILE, click Save Preset As..., type a
# name, press Return: the preset is saved. The host embeds the plug-in's own
# X window in its window; keys reach the name box only when the X server's
# input focus comes to the plug-in's window. The JACK server (dummy driver)
# is this script's own, as in tests/lv2/jalv-control-ports.sh.
#
#   jalv-save-by-mouse.sh BUNDLE PLUGIN_URI HOST
# Exit 77 (skipped) without a display, xdotool, the host or JACK.
set -euo pipefail
bundle="$1"
uri="$2"
host="$3"

for tool in "$host" jackd jack_lsp; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed (scripts/install-deps.sh installs it)"
        exit 77
    fi
done
# The Qt build embeds the plug-in's window through a module that needs Qt's
# X11 extras.
if [ "$host" = jalv.qt5 ]; then
    for module in /usr/lib/*/suil-0/libsuil_x11_in_qt5.so; do
        if [ ! -e "$module" ] || ldd "$module" | grep -q "not found"; then
            echo "SKIP: the Qt host cannot embed an X11 window here (libqt5x11extras5 missing)"
            exit 77
        fi
    done
fi
source "$(dirname "$0")/x-input.sh"

export LV2_PATH="$HOME/.lv2"
mkdir -p "$LV2_PATH"
cp -r "$bundle" "$LV2_PATH/rm4812.lv2"
export JACK_NO_AUDIO_RESERVATION=1
export JACK_NO_START_SERVER=1

# One of a few fixed server names, the first free one (see
# tests/lv2/jalv-control-ports.sh for why never a new name per run).
started=""
for slot in 1 2 3 4; do
    export JACK_DEFAULT_SERVER="rm4812-xinput-$slot"
    jackd --no-realtime --name "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
    jackd_pid="$!"
    for _ in $(seq 50); do
        kill -0 "$jackd_pid" 2>/dev/null || break
        jack_lsp >/dev/null 2>&1 && break
        sleep 0.2
    done
    if kill -0 "$jackd_pid" 2>/dev/null && jack_lsp >/dev/null 2>&1 && sleep 0.5 && kill -0 "$jackd_pid" 2>/dev/null; then
        pids+=("$jackd_pid")
        started=yes
        break
    fi
    kill "$jackd_pid" 2>/dev/null || true
    wait "$jackd_pid" 2>/dev/null || true
done
if [ -z "$started" ]; then
    echo "FAIL: the JACK server did not start"; cat "$work/jackd.log"; exit 1
fi

"$host" -n rm4812_xinput "$uri" </dev/null >"$work/host.log" 2>&1 &
pids+=("$!")
if ! read -r window left top < <(editor_window "$!"); then
    echo "FAIL: the plug-in's window did not show"; cat "$work/host.log"; exit 1
fi
sleep 0.5

failed=0
name="Typed In Host"
click_editor 34 17
choose_menu_entry 2
sleep 0.5
type_name "$name"
if wait_for 5 saved_preset "$name"; then
    echo "ok: $host: Save Preset As... saved \"$name\""
else
    echo "FAIL: $host: \"$name\" typed with Return saved nothing (X focus on $(xdotool getwindowfocus), plug-in window $window)"
    screenshot "$(basename "$host")-save-as"
    failed=1
fi
exit "$failed"
