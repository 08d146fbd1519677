#!/usr/bin/env bash
# Loads a built plug-in bundle in the Linux DAW, headless, with the Dummy audio
# backend: one process records a test signal, sets the plug-in's parameters,
# renders and saves; a second process reopens the session, reads the controls
# back and renders again at once. The two renders must match (so the type saved
# plays from the first sample of a render made right after loading), differ
# from the dry signal, and the controls must read what was set.
#
#   run-daw-roundtrip.sh VST3|LV2 <bundle> <plug-in id: VST3 name or LV2 URI>
#
# RM4812_VST3 / RM4812_LV2, where set, name the bundle to load instead (as for
# the host tests: the install check points them at the installed bundles).
#
# Exits 77 (skipped) where the DAW is not installed, unless CI=true: there it
# fails, so that a DAW the tests cannot find never passes for a green run.
# Everything the DAW writes goes below a temporary HOME.
set -euo pipefail

format="$1"
bundle="$2"
plugin_id="$3"
case "$format" in
    VST3) bundle="${RM4812_VST3:-$bundle}" ;;
    LV2) bundle="${RM4812_LV2:-$bundle}" ;;
esac
here="$(cd "$(dirname "$0")" && pwd)"

# shellcheck source=find-daw.sh
. "$here/find-daw.sh"

not_installed() {
    if [ "${CI:-}" = true ]; then
        echo "FAIL: $1 is not installed (under CI=true the DAW tests must run)"
        exit 1
    fi
    echo "SKIP: $1 is not installed"
    exit 77
}

if ! find_daw; then
    not_installed "the DAW's headless Lua interpreter (Debian package 'ardour': ardourN-lua)"
fi
if ! command -v sox >/dev/null; then
    not_installed "sox"
fi
echo "DAW: $daw_lua (version $daw_version, libraries in $daw_lib)"
if [ ! -d "$bundle" ]; then
    echo "FAIL: no plug-in bundle at $bundle"
    exit 1
fi
echo "$format bundle: $bundle"

work="$(mktemp -d)"
trap '[ -n "${RM4812_KEEP_DAW_WORK:-}" ] || rm -rf "$work"' EXIT
export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_CACHE_HOME="$HOME/.cache"
export XDG_DATA_HOME="$HOME/.local/share"
config="$XDG_CONFIG_HOME/ardour$daw_version"
mkdir -p "$config" "$XDG_CACHE_HOME" "$XDG_DATA_HOME"

# The Dummy backend is hidden unless asked for.
cat > "$config/config" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="use-vst3" value="1"/>
    <Option name="discover-plugins-on-start" value="1"/>
  </Config>
</Ardour>
XML

case "$format" in
    VST3)
        mkdir -p "$HOME/.vst3"
        cp -r "$bundle" "$HOME/.vst3/"
        installed="$HOME/.vst3/$(basename "$bundle")"
        # The DAW takes its scan of a bundle as stale unless the scan is newer
        # than every file of the bundle, and the scanner stamps its cache with
        # whole seconds: date the copy back, rather than hope for a second to pass.
        find "$installed" -exec touch -h -d '2000-01-01 00:00:00' {} +
        # The DAW only loads VST3s its scanner has indexed (by absolute path).
        LD_LIBRARY_PATH="$daw_lib" "$daw_lib/ardour-vst3-scanner" -q -f "$installed"
        # A fresh configuration lists a scanned VST3 only from its second
        # start on (the first start records it in the DAW's scan log): start it
        # until it does, a few times at most.
        listed=0
        for attempt in 1 2 3; do
            if timeout 60 "$daw_lua" "$here/session.lua" list "$work/unused" "$format" "$plugin_id" >"$work/list-$attempt.log" 2>&1 \
                && grep -q '^listed$' "$work/list-$attempt.log"; then
                listed=1
                break
            fi
        done
        if [ "$listed" != 1 ]; then
            cat "$work/list-$attempt.log"
            echo "FAIL: the DAW does not list the scanned VST3 after $attempt starts"
            exit 1
        fi
        ;;
    LV2)
        mkdir -p "$HOME/.lv2"
        cp -r "$bundle" "$HOME/.lv2/"
        ;;
    *)
        echo "FAIL: unknown format $format"
        exit 1
        ;;
esac

session="$work/session"

# Runs one step in its own DAW process, which must end cleanly: a crash at exit
# is a fault too (a plug-in's teardown runs there).
run_daw() {
    local mode="$1" log="$work/$1.log" status=0
    timeout 120 "$daw_lua" "$here/session.lua" "$mode" "$session" "$format" "$plugin_id" >"$log" 2>&1 || status=$?
    if [ "$status" != 0 ]; then
        cat "$log"
        echo "FAIL: the DAW's $mode step ended with status $status (124: timed out, above 128: killed by signal status-128)"
        exit 1
    fi
    if grep -q '^FAIL' "$log" || ! grep -q '^done$' "$log"; then
        cat "$log"
        echo "FAIL: the DAW's $mode step did not finish"
        exit 1
    fi
    grep '^control ' "$log" | sed "s/^/$mode: /"
}

# The path that a step printed as "<key> <path>".
printed_path() {
    local path
    path="$(sed -n "s/^$2 //p" "$work/$1.log" | head -n 1)"
    if [ -z "$path" ] || [ ! -s "$path" ]; then
        echo "FAIL: the DAW's $1 step wrote no $2 file (${path:-none printed})" >&2
        exit 1
    fi
    echo "$path"
}

run_daw create
run_daw reopen

first="$(printed_path create render)"
dry="$(printed_path create dry)"
second="$(printed_path reopen render)"

# Peak of the difference of two files (channel 1), and RMS of one.
peak_of_difference() {
    sox -m -v 1 "$1" -v -1 "$2" -n remix 1 stat 2>&1 | awk '/Maximum amplitude/ { print $3 }'
}
rms_of() {
    sox "$1" -n remix 1 stat 2>&1 | awk '/RMS     amplitude/ { print $3 }'
}

status=0
check() {
    if awk "BEGIN { exit !($2) }"; then
        echo "ok: $1"
    else
        echo "FAIL: $1"
        status=1
    fi
}

same="$(peak_of_difference "$first" "$second")"
wet_rms="$(rms_of "$first")"
dry_rms="$(rms_of "$dry")"
change="$(peak_of_difference "$first" "$dry")"
echo "render RMS $wet_rms, dry RMS $dry_rms, render vs reopened render peak difference $same, render vs dry peak difference $change"
check "the reopened session renders what the first one did" "$same < 1e-4"
check "the plug-in changes the sound" "$change > 0.05"
check "the render is not silent" "$wet_rms > 0.01"

# Each named control, as the DAW printed it under the given prefix, reads the
# expected value.
check_controls() {
    local log="$1" prefix="$2" when="$3"
    shift 3
    while [ $# -gt 0 ]; do
        got="$(awk -v p="$prefix" -v n="$1" '$1 == p && $2 == n { v = $3 } END { print v }' "$log")"
        check "$when, $1 reads $2 (got $got)" "\"$got\" != \"\" && ($got - $2) < 1e-3 && ($2 - $got) < 1e-3"
        shift 2
    done
}

# A new instance's controls read the plug-in's defaults; after reopening, the
# controls read what the first process set.
check_controls "$work/create.log" start "at start" onBypass 1 compressorType 0 linkOn 0 compressor 0.2 release 0.5 level 0.5
check_controls "$work/reopen.log" control "after reopening" onBypass 1 compressorType 0.5 linkOn 1 compressor 0.7 release 0.3 level 0.6

exit "$status"
