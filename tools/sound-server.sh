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
#   sound-server.sh end         ends what start started
#   sound-server.sh restart     ends it and starts the same kind again
#   sound-server.sh pids        the server's processes, one a line
set -euo pipefail
: "${XDG_RUNTIME_DIR:?a private runtime folder, please}"
state=$XDG_RUNTIME_DIR/lumarek-server
unset PULSE_SERVER

answers() { # pactl answers and the null sink is the default
    pactl info 2>/dev/null | grep -q '^Default Sink: null$'
}

start() {
    local kind=$1 suspend=${2:-}
    case $suspend in
    "" | --suspend-idle) ;;
    *) echo "unknown option: $suspend" >&2; return 2 ;;
    esac
    mkdir -p "$state"
    echo "$kind $suspend" >"$state/kind"
    : >"$state/pids"
    case $kind in
    pulseaudio)
        local modules=(--load=module-native-protocol-unix)
        if [ -n "$suspend" ]; then modules+=(--load=module-suspend-on-idle); fi
        modules+=(--load="module-null-sink sink_name=null rate=44100")
        pulseaudio --daemonize=yes --exit-idle-time=-1 --system=false -n "${modules[@]}" 2>"$state/pulseaudio.log"
        cat "$XDG_RUNTIME_DIR/pulse/pid" >>"$state/pids"
        ;;
    pipewire)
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
    for _ in $(seq 100); do answers && return 0; sleep 0.05; done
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
    rm -f "$state/pids" "$state/dbus.pid" "$XDG_RUNTIME_DIR/pulse/pid"
}

case ${1:-} in
start) start "${2:?start which server?}" "${3:-}" ;;
end) end ;;
restart) read -r kind suspend <"$state/kind"; end; start "$kind" "${suspend:-}" ;;
pids) cat "$state/pids" ;;
*) echo "usage: $0 start pulseaudio|pipewire [--suspend-idle] | end | restart | pids" >&2; exit 2 ;;
esac
