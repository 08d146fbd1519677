# Sourced by the DAW tests: finds the installed DAW's headless Lua interpreter,
# whatever its major version (ardour7-lua, ardour8-lua, ...; the newest when
# several are installed), in PATH or in the upstream bundles below /opt.
#
# find_daw sets
#   daw_lua      the interpreter
#   daw_lib      its library folder (with the plug-in scanners)
#   daw_version  its major version, which also names its configuration folder
# and returns 1 when there is none. RM4812_DAW_LUA and RM4812_DAW_LIB name
# another interpreter and library folder.

# The major version in a name such as ardour8-lua or ardour8; empty if none.
daw_major_version() {
    sed -n 's/^ardour\([0-9][0-9]*\)\(-lua\)\{0,1\}$/\1/p' <<<"$(basename "$1")"
}

find_daw() {
    daw_lua="${RM4812_DAW_LUA:-}"
    daw_lib=""
    daw_version=""

    if [ -z "$daw_lua" ]; then
        local dir candidate version best=-1
        local -a dirs
        IFS=: read -r -a dirs <<<"$PATH"
        for dir in "${dirs[@]}" /opt/Ardour*/bin; do
            for candidate in "$dir"/ardour[0-9]*-lua; do
                [ -f "$candidate" ] && [ -x "$candidate" ] || continue
                version="$(daw_major_version "$candidate")"
                # The first in PATH wins among the same version.
                if [ -n "$version" ] && [ "$version" -gt "$best" ]; then
                    best="$version"
                    daw_lua="$candidate"
                fi
            done
        done
    fi
    [ -n "$daw_lua" ] && [ -x "$daw_lua" ] || return 1

    daw_version="$(daw_major_version "$daw_lua")"
    daw_lib="${RM4812_DAW_LIB:-}"
    if [ -z "$daw_lib" ]; then
        # The distributions' interpreter is a script that runs the real one,
        # luasession, from the library folder.
        daw_lib="$(sed -n 's|^exec \(.*\)/luasession\b.*|\1|p' "$daw_lua" 2>/dev/null | head -n 1 || true)"
    fi
    if [ -z "$daw_lib" ] && [ -n "$daw_version" ]; then
        daw_lib="/usr/lib/ardour$daw_version"
    fi
    if [ -z "$daw_version" ]; then
        daw_version="$(daw_major_version "$daw_lib")"
    fi
    [ -d "$daw_lib" ] && [ -n "$daw_version" ]
}
