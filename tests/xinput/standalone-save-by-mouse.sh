#!/usr/bin/env bash
# The standalone app as a user drives it with the mouse: click FILE, click a
# save entry, type a name, press Return: the preset is saved under that name.
# Then in Save Preset As... a new folder first: click NEW FOLDER, type its
# name, Return, and the preset name typed next is saved too.
# Keys go in through the X server, so they reach the name box only when the
# app holds the server's input focus there.
#
#   standalone-save-by-mouse.sh APP
# Exit 77 (skipped) without a display or xdotool.
set -euo pipefail
app="$1"
source "$(dirname "$0")/x-input.sh"

"$app" >"$work/app.log" 2>&1 &
pids+=("$!")
read -r window left top < <(editor_window "$!") || { echo "FAIL: the app's window did not show"; exit 1; }

failed=0
# FILE menu entries: 1 Save Preset, 2 Save Preset As...
for entry in 1 2; do
    name="Mouse Chosen $entry"
    click_editor 34 17
    choose_menu_entry "$entry"
    # A user starts typing once the dialog is there.
    sleep 0.5
    type_name "$name"
    if wait_for 5 saved_preset "$name"; then
        echo "ok: entry $entry saved \"$name\""
    else
        echo "FAIL: entry $entry: \"$name\" typed with Return saved nothing"
        screenshot "standalone-entry-$entry"
        failed=1
        # The save dialog's CANCEL, so the next case starts from the editor.
        click_editor 245 411
    fi
done

new_folder_then_save standalone || failed=1
exit "$failed"
