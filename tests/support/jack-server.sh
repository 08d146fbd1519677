# Sourced by test scripts that run plug-ins as JACK clients: the script's own
# JACK server (dummy driver, no audio hardware), so that no audio device is
# needed and parallel runs do not meet.

export JACK_NO_AUDIO_RESERVATION=1

# Clients must not start a server of their own when this one is not up yet.
export JACK_NO_START_SERVER=1

# start_jack_server PREFIX: starts the server as PREFIX-<slot> and exports its
# name as JACK_DEFAULT_SERVER. Needs the script's $work (the server's log goes
# there) and its pids array (the server joins it, for the clean-up). Exits the
# script with a failure where no server starts.
#
# JACK keeps a small table of servers in shared memory, and a server that was
# killed leaves its entry behind; it is reclaimed only by a server of the same
# name. So the name is one of a few fixed ones (the first free one), never a
# new one per run, or killed runs would fill the table for good.
start_jack_server() {
    local prefix="$1" slot jackd_pid
    for slot in 1 2 3 4; do
        export JACK_DEFAULT_SERVER="$prefix-$slot"
        jackd --no-realtime --name "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
        jackd_pid="$!"
        for _ in $(seq 50); do
            kill -0 "$jackd_pid" 2>/dev/null || break
            jack_lsp >/dev/null 2>&1 && break
            sleep 0.2
        done
        # A name in use makes jackd exit at once, while jack_lsp may have
        # reached the other run's server: ours must still be up a moment later.
        if kill -0 "$jackd_pid" 2>/dev/null && jack_lsp >/dev/null 2>&1 && sleep 0.5 && kill -0 "$jackd_pid" 2>/dev/null; then
            pids+=("$jackd_pid")
            return 0
        fi
        kill "$jackd_pid" 2>/dev/null || true
        wait "$jackd_pid" 2>/dev/null || true
    done
    echo "FAIL: the JACK server did not start"
    cat "$work/jackd.log"
    exit 1
}
