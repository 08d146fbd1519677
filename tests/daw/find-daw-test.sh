#!/usr/bin/env bash
# The DAW tests find the installed DAW whatever its major version, and under
# CI=true fail instead of skipping when there is none. Runs the discovery and
# the round-trip driver against stand-in interpreters in a temporary PATH.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A PATH with the ordinary tools the scripts use, and no DAW.
tools="$work/tools"
mkdir -p "$tools"
for tool in bash sh sed grep head tail sort cat basename dirname mktemp rm mkdir cp find touch timeout awk env; do
    ln -s "$(command -v "$tool")" "$tools/$tool"
done

# A stand-in the way the distributions install it: a script that runs
# luasession from the DAW's library folder.
fake_daw() {
    local dir="$1" version="$2" lib="$3"
    mkdir -p "$dir" "$lib"
    printf '#!/bin/sh\nexport LD_LIBRARY_PATH=%s\nexec %s/luasession "$@"\n' "$lib" "$lib" >"$dir/ardour$version-lua"
    chmod +x "$dir/ardour$version-lua"
}

status=0
expect() {
    if [ "$2" = "$3" ]; then
        echo "ok: $1"
    else
        echo "FAIL: $1: expected '$3', got '$2'"
        status=1
    fi
}

# shellcheck source=find-daw.sh
. "$here/find-daw.sh"

fake_daw "$work/a" 7 "$work/lib/ardour7"
fake_daw "$work/b" 10 "$work/lib/ardour10"
fake_daw "$work/b" 9 "$work/lib/ardour9"
PATH="$work/a:$work/b:$tools" find_daw && found=yes || found=no
expect "a DAW in PATH is found" "$found" yes
expect "the newest major version is taken" "$daw_lua" "$work/b/ardour10-lua"
expect "its version" "$daw_version" 10
expect "its library folder, from the interpreter's script" "$daw_lib" "$work/lib/ardour10"

PATH="$work/a:$tools" find_daw && found=yes || found=no
expect "version 7 alone" "$daw_lua:$daw_version:$daw_lib" "$work/a/ardour7-lua:7:$work/lib/ardour7"

PATH="$tools" RM4812_DAW_LUA="$work/b/ardour9-lua" find_daw && found=yes || found=no
expect "RM4812_DAW_LUA names the interpreter" "$found:$daw_lua:$daw_version" "yes:$work/b/ardour9-lua:9"

# Without any DAW, the round trip skips (77), and fails (1) under CI=true.
# (A stand-in DAW in /opt would be found too; a machine with one there cannot
# check this part.)
if compgen -G "/opt/Ardour*/bin/ardour[0-9]*-lua" >/dev/null; then
    echo "skipped: a DAW is installed below /opt"
else
    for ci in "" true; do
        code=0
        env -i HOME="$work" PATH="$tools" CI="$ci" bash "$here/run-daw-roundtrip.sh" LV2 "$work/none.lv2" urn:none >"$work/out.log" 2>&1 || code=$?
        expect "no DAW, CI='$ci': exit status" "$code" "$([ "$ci" = true ] && echo 1 || echo 77)"
    done
fi

exit "$status"
