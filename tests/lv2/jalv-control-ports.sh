#!/usr/bin/env bash
# The built LV2 in a headless LV2 host that runs plug-ins as JACK clients: the
# control values the host sets at start (-c) and a preset that sets ports only
# must reach the plug-in as they do when the host sets them while it runs.
# Each case plays a steady sine through the plug-in and measures the output;
# the JACK server (dummy driver, no audio hardware) is this script's own, with
# a name no other run uses at the same time, so parallel runs do not meet.
#
#   jalv-control-ports.sh BUNDLE PLUGIN_URI
# Exit 77 (skipped) where the host or JACK is not installed.
set -euo pipefail

bundle="$1"
uri="$2"

for tool in jalv jackd jack_lsp jack_connect jack_rec jack_simple_client sox; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed (scripts/install-deps.sh installs it)"
        exit 77
    fi
done

source "$(dirname "$0")/../support/scratch-work.sh" rm4812-jalv

export HOME="$work/home"
export LV2_PATH="$HOME/.lv2"
mkdir -p "$LV2_PATH"
cp -r "$bundle" "$LV2_PATH/rm4812.lv2"
source "$(dirname "$0")/../support/jack-server.sh"
start_jack_server rm4812-test

jack_simple_client >"$work/sine.log" 2>&1 &
pids+=("$!")

# render NAME COMMANDS [JALV_OPTION...]: plays the sine through the plug-in
# (with COMMANDS typed at the host's prompt once it runs) and sets rms to the
# output's RMS level, measured once the compressor has settled.
render() {
    local name="$1" commands="$2"
    shift 2
    local client="rm4812_$name"
    mkfifo "$work/$name.in"
    jalv -n "$client" -x "$@" "$uri" <"$work/$name.in" >"$work/$name.log" 2>&1 &
    local jalv_pid="$!"
    pids+=("$jalv_pid")
    exec 3>"$work/$name.in"

    for _ in $(seq 50); do
        jack_lsp 2>/dev/null | grep -q "^$client:audio_in_2$" && break
        sleep 0.2
    done
    printf '%b' "$commands" >&3
    jack_connect jack_simple_client:output1 "$client:audio_in_1"
    jack_connect jack_simple_client:output2 "$client:audio_in_2"
    sleep 3
    jack_rec -f "$work/$name.wav" -d 1 "$client:audio_out_1" >/dev/null 2>&1
    exec 3>&-
    kill "$jalv_pid" 2>/dev/null || true
    wait "$jalv_pid" 2>/dev/null || true
    rms="$(sox "$work/$name.wav" -n stat 2>&1 | awk '/^RMS +amplitude/ { print $3 }')"
}

cat >"$work/ports-only.ttl" <<TTL
@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix pset: <http://lv2plug.in/ns/ext/presets#> .
@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .

<> a pset:Preset ;
    lv2:appliesTo <$uri> ;
    rdfs:label "ports only" ;
    lv2:port [ lv2:symbol "compressor" ; pset:value 0.7 ] , [ lv2:symbol "level" ; pset:value 0.25 ] .
TTL

render defaults ''
defaults="$rms"
render while_running 'compressor = 0.7\nlevel = 0.25\n'
while_running="$rms"
render at_start '' -c compressor=0.7 -c level=0.25
at_start="$rms"
render preset '' -l "$work/ports-only.ttl"
preset="$rms"
echo "output RMS: defaults $defaults, set while running $while_running, set at start $at_start, ports-only preset $preset"

# Same settings, same output (to 0.1 dB); the settings themselves change the
# output by far more than that.
awk -v d="$defaults" -v r="$while_running" -v s="$at_start" -v p="$preset" '
    function db(x, y) { return 20 * log(x / y) / log(10) }
    function abs(x) { return x < 0 ? -x : x }
    BEGIN {
        if (d <= 0 || r <= 0 || s <= 0 || p <= 0) { print "FAIL: no output measured"; exit 1 }
        failed = 0
        if (abs(db(r, d)) < 3) { print "FAIL: the settings do not change the output (" db(r, d) " dB)"; failed = 1 }
        if (abs(db(s, r)) > 0.1) { print "FAIL: values set at start: " db(s, r) " dB from the same values set while running"; failed = 1 }
        if (abs(db(p, r)) > 0.1) { print "FAIL: ports-only preset: " db(p, r) " dB from the same values set while running"; failed = 1 }
        exit failed
    }'
