# Sourced by test scripts: a scratch folder $work, removed at exit, and the
# pids array, whose processes (what the script starts and adds there) are
# stopped at exit.
#
#   source scratch-work.sh NAME      (the folder is /tmp/NAME-XXXXXX)

work="$(mktemp -d "/tmp/$1-XXXXXX")"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
