#!/usr/bin/env bash
# The built LV2's window in a GUI build of the JACK host (jalv.gtk3 or
# jalv.qt5), used as a user does: click FILE, click Save Preset As..., type a
# name, press Return: the preset is saved; then a new folder made from
# Save Preset As... and a preset name typed after it. The host embeds the
# plug-in's own X window in its window; keys reach the name box only when the X server's
# input focus comes to the plug-in's window. The JACK server (dummy driver)
# is this script's own (tests/support/jack-server.sh).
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
source "$(dirname "$0")/../support/jack-server.sh"
start_jack_server rm4812-xinput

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
new_folder_then_save "$host" || failed=1
exit "$failed"
