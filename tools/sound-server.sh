#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Lumarek developers
# SPDX-License-Identifier: MIT
# A private sound server with a null sink "null" at 44.1 kHz, in the caller's
# own XDG_RUNTIME_DIR: the one way the tests, the Windows tests under Wine and
# both benchmarks start theirs. Only processes started here are ever signalled.
#   sound-server.sh start pulseaudio|pipewire [--suspend-idle]
#                               --suspend-idle: a sink with no stream is
#                               suspended, as on a desktop (WirePlumber
#                               does so with PipeWire's anyway)
#   sound-server.sh start tunnel-120|tunnel-250|loopback-250
#                               rigs of an output with a delay, PulseAudio's:
#                               tunnel-N plays into a second private server's
#                               null sink through module-tunnel-sink
#                               latency_msec=N (a delay the server reports:
#                               about 230 ms for 120, 465 for 250);
#                               loopback-250 into a sink "delayed" whose
#                               monitor module-loopback plays into the null
#                               sink 250 ms later (a delay nobody reports)
#   sound-server.sh start pw-loopback-250
#                               the same with PipeWire's loopback
#                               (target.delay.sec), through pipewire-pulse
#   sound-server.sh end         ends what start started
#   sound-server.sh restart     ends it and starts the same kind again
#   sound-server.sh pids        the server's processes, one a line
#   sound-server.sh streams [APP]   the numbers of the streams playing into
#                               the server (those of application APP), one a
#                               line; readies remove
#   sound-server.sh remove N    ends stream N, as when its device goes (the
#                               tests' and the benchmark's "stream removed")
#   sound-server.sh suspend 1|0 the default sink suspended, as a desktop
#                               does, or woken
#   sound-server.sh heard       where what is heard is recorded: the server
#                               and the source, on one line, for
#                               parec -s SERVER -d SOURCE
set -euo pipefail
: "${XDG_RUNTIME_DIR:?a private runtime folder, please}"
state=$XDG_RUNTIME_DIR/lumarek-server
unset PULSE_SERVER

answers() { # pactl answers and the sink named is the default
    pactl info 2>/dev/null | grep -q "^Default Sink: ${1:-null}\$"
}

# A PulseAudio server in runtime folder $1 with the modules given after it.
pulseaudio_in() {
    local runtime=$1; shift
    mkdir -p -m 700 "$runtime"
    XDG_RUNTIME_DIR=$runtime pulseaudio --daemonize=yes --exit-idle-time=-1 --system=false -n "$@" \
        2>>"$state/pulseaudio.log"
    cat "$runtime/pulse/pid" >>"$state/pids"
}

start() {
    local kind=$1 suspend=${2:-} default=null
    case $suspend in
    "" | --suspend-idle) ;;
    *) echo "unknown option: $suspend" >&2; return 2 ;;
    esac
    mkdir -p "$state"
    echo "$kind $suspend" >"$state/kind"
    : >"$state/pids"
    echo "unix:$XDG_RUNTIME_DIR/pulse/native null.monitor" >"$state/heard"
    case $kind in
    pulseaudio)
        local modules=(--load=module-native-protocol-unix)
        if [ -n "$suspend" ]; then modules+=(--load=module-suspend-on-idle); fi
        modules+=(--load="module-null-sink sink_name=null rate=44100")
        pulseaudio_in "$XDG_RUNTIME_DIR" "${modules[@]}"
        ;;
    tunnel-*)
        # The far server, whose null sink is heard, in a folder of its own.
        local far=$state/far latency=${kind#tunnel-}
        pulseaudio_in "$far" --load="module-native-protocol-unix auth-anonymous=1" \
            --load="module-null-sink sink_name=null rate=44100"
        for _ in $(seq 100); do PULSE_SERVER=unix:$far/pulse/native answers && break; sleep 0.05; done
        echo "unix:$far/pulse/native null.monitor" >"$state/heard"
        pulseaudio_in "$XDG_RUNTIME_DIR" --load=module-native-protocol-unix \
            --load="module-tunnel-sink server=unix:$far/pulse/native sink=null sink_name=tun latency_msec=$latency"
        default=tun
        ;;
    loopback-*)
        local latency=${kind#loopback-}
        pulseaudio_in "$XDG_RUNTIME_DIR" --load=module-native-protocol-unix \
            --load="module-null-sink sink_name=null rate=44100" \
            --load="module-null-sink sink_name=delayed rate=44100" \
            --load="module-loopback source=delayed.monitor sink=null latency_msec=$latency"
        default=delayed
        ;;
    pipewire | pw-loopback-*)
        # Its configuration, state and session bus stay in this folder too.
        local conf=$state/config
        mkdir -p "$conf/pipewire/pipewire.conf.d" "$state/state"
        cat >"$conf/pipewire/pipewire.conf.d/null-sink.conf" <<'EOF'
context.properties = { default.clock.rate = 44100 }
context.objects = [
    { factory = adapter
      args = { factory.name = support.null-audio-sink node.name = "null" media.class = "Audio/Sink"
               audio.position = [ FL FR ] audio.rate = 44100 monitor.channel-volumes = true } }
]
EOF
        if [ "$kind" != pipewire ]; then
            # A sink "delayed" that PipeWire's loopback plays into the null
            # sink N ms later.
            local delay
            delay=$(awk -v ms="${kind#pw-loopback-}" 'BEGIN { printf "%.3f", ms / 1000 }')
            cat >"$conf/pipewire/pipewire.conf.d/loopback.conf" <<EOF
context.modules = [
    { name = libpipewire-module-loopback
      args = { audio.position = [ FL FR ] target.delay.sec = $delay
               capture.props = { media.class = "Audio/Sink" node.name = "delayed" audio.rate = 44100 }
               playback.props = { node.name = "delayed.out" target.object = "null" node.dont-reconnect = true } } }
]
EOF
            default=delayed
        fi
        dbus-daemon --session --fork --address="unix:path=$state/bus" --print-pid >"$state/dbus.pid"
        local env=(env XDG_CONFIG_HOME="$conf" XDG_STATE_HOME="$state/state"
                   DBUS_SESSION_BUS_ADDRESS="unix:path=$state/bus")
        "${env[@]}" pipewire >"$state/pipewire.log" 2>&1 &
        echo $! >>"$state/pids"
        for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/pipewire-0" ] && break; sleep 0.05; done
        "${env[@]}" wireplumber >"$state/wireplumber.log" 2>&1 &
        echo $! >>"$state/pids"
        "${env[@]}" pipewire-pulse >"$state/pipewire-pulse.log" 2>&1 &
        echo $! >>"$state/pids"
        ;;
    *) echo "unknown sound server: $kind" >&2; return 2 ;;
    esac
    for _ in $(seq 100); do
        [ "$default" = null ] || pactl set-default-sink "$default" 2>/dev/null || true
        answers "$default" && return 0
        sleep 0.05
    done
    echo "the $kind server did not come up; its log is in $state" >&2
    return 1
}

end() {
    [ -f "$state/pids" ] || return 0
    local pids
    pids=$(cat "$state/pids" "$state/dbus.pid" 2>/dev/null || true)
    # A stopped server would not see the signal to end.
    kill -CONT $pids 2>/dev/null || true
    kill $pids 2>/dev/null || true
    for _ in $(seq 100); do
        local alive=0
        for p in $pids; do kill -0 "$p" 2>/dev/null && alive=1; done
        [ $alive = 0 ] && break
        sleep 0.05
    done
    kill -KILL $pids 2>/dev/null || true
    rm -f "$state/pids" "$state/dbus.pid" "$state/heard" "$state/cli" "$XDG_RUNTIME_DIR/pulse/pid"
}

streams() { # and readies remove, whose first pacmd would take 0.3 s
    local kind
    read -r kind _ <"$state/kind"
    case $kind in
    pipewire | pw-*) ;;
    *) [ -f "$state/cli" ] || { pactl load-module module-cli-protocol-unix >/dev/null && : >"$state/cli"; } ;;
    esac
    pactl list sink-inputs 2>/dev/null | awk -v app="${1:-}" '
        /^Sink Input #/ { n = substr($3, 2) }
        /^[ \t]*application.name = / { if (app == "" || index($0, "\"" app "\"")) print n }'
}

remove() {
    local kind
    read -r kind _ <"$state/kind"
    case $kind in
    pipewire | pw-loopback-*) # PipeWire's own number of the node behind pipewire-pulse's
        local node
        node=$(pactl list sink-inputs | awk -v n="$1" '
            /^Sink Input #/ { this = substr($3, 2) == n }
            this && /^[ \t]*object.id = / { gsub(/"/, "", $3); print $3 }')
        pw-cli destroy "${node:?no stream $1}" >/dev/null
        ;;
    # pactl cannot; pacmd can, through the server's command line module.
    *)
        [ -f "$state/cli" ] || { pactl load-module module-cli-protocol-unix >/dev/null && : >"$state/cli"; }
        pacmd kill-sink-input "$1" >/dev/null
        ;;
    esac
}

case ${1:-} in
streams) streams "${2:-}" ;;
remove) remove "${2:?remove which stream?}" ;;
suspend) pactl suspend-sink @DEFAULT_SINK@ "${2:?suspend 1 or 0?}" ;;
start) start "${2:?start which server?}" "${3:-}" ;;
end) end ;;
restart) read -r kind suspend <"$state/kind"; end; start "$kind" "${suspend:-}" ;;
pids) cat "$state/pids" ;;
heard) cat "$state/heard" ;;
*) echo "usage: $0 start pulseaudio|pipewire|tunnel-120|tunnel-250|loopback-250|pw-loopback-250 [--suspend-idle] | end | restart | pids | streams [APP] | remove N | suspend 1|0 | heard" >&2; exit 2 ;;
esac
