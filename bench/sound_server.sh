#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Lumarek developers
# SPDX-License-Identifier: MIT
# A private sound server with a null sink "null" at 44.1 kHz, in the caller's
# own XDG_RUNTIME_DIR. Only processes started here are ever signalled.
#   sound_server.sh start pulseaudio|pipewire
#   sound_server.sh end         ends what start started
#   sound_server.sh restart     ends it and starts the same kind again
#   sound_server.sh pids        the server's processes, one a line
set -euo pipefail
: "${XDG_RUNTIME_DIR:?a private runtime folder, please}"
state=$XDG_RUNTIME_DIR/lumarek-server
unset PULSE_SERVER

answers() { # pactl answers and the null sink is the default
    pactl info 2>/dev/null | grep -q '^Default Sink: null$'
}

start() {
    local kind=$1
    mkdir -p "$state"
    echo "$kind" >"$state/kind"
    : >"$state/pids"
    case $kind in
    pulseaudio)
        # As on a desktop, a sink with no stream is suspended.
        pulseaudio --daemonize=yes --exit-idle-time=-1 --system=false -n \
            --load=module-native-protocol-unix --load=module-suspend-on-idle \
            --load="module-null-sink sink_name=null rate=44100" 2>"$state/pulseaudio.log"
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
start) start "$2" ;;
end) end ;;
restart) kind=$(cat "$state/kind"); end; start "$kind" ;;
pids) cat "$state/pids" ;;
*) echo "usage: $0 start pulseaudio|pipewire | end | restart | pids" >&2; exit 2 ;;
esac
