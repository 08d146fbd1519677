# Sourced by the scripts beside it: a user's clicks and keys through the X
# server (xdotool sends them as the keyboard and mouse would, so the server's
# input focus decides where keys go) of a virtual display of the script's own
# (tests/support/own-display.sh), a temporary HOME, and clean-up of what the
# script started.

for tool in xdotool xwininfo xprop; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed (scripts/install-deps.sh installs it)"
        exit 77
    fi
done

source "$(dirname "${BASH_SOURCE[0]}")/../support/scratch-work.sh" rm4812-xinput

export HOME="$work/home"
mkdir -p "$HOME"

# The clicks and keys go to a display of the script's own, with a window
# manager as users have, never to the one DISPLAY names.
source "$(dirname "${BASH_SOURCE[0]}")/../support/own-display.sh" window-manager

# The plug-in window's size: the editor's background picture.
editor_width=325
editor_height=454

# wait_for SECONDS COMMAND...: runs COMMAND every 0.1 s until it succeeds.
wait_for() {
    local seconds="$1"
    shift
    local tries=$((seconds * 10))
    for _ in $(seq "$tries"); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}

# editor_window PID: prints the id of the mapped window of that process that
# holds the editor, and the editor's left and top within it, waiting for it
# up to 20 s. That window is the editor's size, or a few pixels wider when
# the standalone app draws a frame around the editor, with a title and a
# notice bar above it.
editor_window() {
    local pid="$1" id width height border
    for _ in $(seq 200); do
        for id in $(xdotool search --onlyvisible --pid "$pid" --name '' 2>/dev/null); do
            width="$(xwininfo -id "$id" 2>/dev/null | awk '/^ *Width:/ { print $2 }')"
            height="$(xwininfo -id "$id" 2>/dev/null | awk '/^ *Height:/ { print $2 }')"
            border=$(((${width:-0} - editor_width) / 2))
            if [ "$border" -ge 0 ] && [ "$border" -le 4 ] && [ "${height:-0}" -ge "$editor_height" ]; then
                echo "$id $border $((height - editor_height - border))"
                return 0
            fi
        done
        sleep 0.1
    done
    return 1
}

# click_editor X Y: a left click at a point of the editor found last by
# editor_window (its output read into window, left and top).
click_editor() {
    click_in "$window" $((left + $1)) $((top + $2))
}

# click_in WINDOW X Y: a left click at a point of a window.
click_in() {
    xdotool mousemove --window "$1" "$2" "$3"
    sleep 0.2
    xdotool click 1
    sleep 0.3
}

# menu_window: the id of the pop-up menu that is open now (an unmanaged
# window at the top of the stack, far smaller than the editor).
menu_window() {
    local id
    for id in $(xdotool search --onlyvisible --name '^menu$' 2>/dev/null); do
        echo "$id"
        return 0
    done
    return 1
}

# choose_menu_entry N: clicks the N-th entry (1-based) of the open pop-up
# menu, whose entries are 22 pixels high below a 2-pixel border, as a user
# picks it with the mouse.
choose_menu_entry() {
    local menu
    wait_for 5 menu_window || { echo "FAIL: no menu opened"; return 1; }
    menu="$(menu_window)"
    click_in "$menu" 20 $((2 + 22 * ($1 - 1) + 11))
}

# type_name TEXT: types as a user does, into whatever window has the X input
# focus, then presses Return.
type_name() {
    xdotool type --delay 30 "$1"
    sleep 0.2
    xdotool key Return
}

# screenshot NAME: with RM4812_XINPUT_SHOTS set to a folder, the screen as
# it is now goes there as NAME.png (for looking at a failure).
screenshot() {
    if [ -n "${RM4812_XINPUT_SHOTS:-}" ] && command -v import >/dev/null 2>&1; then
        mkdir -p "$RM4812_XINPUT_SHOTS"
        import -window root "$RM4812_XINPUT_SHOTS/$1.png" || true
    fi
}

# saved_preset NAME: the preset file of that name exists below HOME.
saved_preset() {
    [ -n "$(find "$HOME" -name "$1.trmp" -type f 2>/dev/null)" ]
}

# saved_folder NAME: a folder of that name exists below HOME.
saved_folder() {
    [ -n "$(find "$HOME" -name "$1" -type d 2>/dev/null)" ]
}

# new_folder_then_save LABEL: FILE > Save Preset As... > NEW FOLDER, types
# "Drums" with Return (the folder is made), then "Kick" with Return: the
# preset is saved. The keys after the new folder go to the preset name box
# only when it has them back. LABEL names the screenshots.
new_folder_then_save() {
    click_editor 34 17
    choose_menu_entry 2
    sleep 0.5
    click_editor 82 361
    sleep 0.5
    type_name "Drums"
    if ! wait_for 5 saved_folder "Drums"; then
        echo "FAIL: $1: NEW FOLDER: \"Drums\" typed with Return made no folder"
        screenshot "$1-new-folder"
        return 1
    fi
    sleep 0.5
    type_name "Kick"
    if ! wait_for 5 saved_preset "Kick"; then
        echo "FAIL: $1: after NEW FOLDER, \"Kick\" typed with Return saved nothing"
        screenshot "$1-after-new-folder"
        return 1
    fi
    echo "ok: $1: after NEW FOLDER the typed name \"Kick\" was saved"
}
