#!/usr/bin/env bash
# A private PulseAudio server for the tests: a null sink at 44100 Hz whose monitor, remapped to a
# mono source, is the default source. What plays into the sink is what a recording hears.
#
# Usage: private_pulse.sh COMMAND [ARGS]
#   start            start the server (idempotent; kills a stale one first) and wait until it
#                    answers; also starts a silent stream that keeps the sink running (an idle
#                    null sink holds back the first data by up to 2 s) and sets the sink volume
#                    to 100 %; returns once the default source delivers sound
#   stop             stop the tone, the silent stream and the server (each by its recorded PID)
#   play FREQ [AMP]  play a sine of FREQ Hz at amplitude AMP (0..1, default 0.5) into the sink,
#                    replacing any tone that plays; returns once the server plays it (within
#                    about 0.1 s the source records it), and the tone plays on for an hour
#   stop-tone        stop the tone (the silent stream stays)
#   volume PERCENT   set the sink's volume, 100 = unity (the monitor records the scaled sound)
#   kill-server      kill the server with SIGKILL, as a crash would; the stream processes die
#                    with their connection, and stop still cleans up
#   pause-server     stop the server with SIGSTOP, as a hung server: it neither sends nor answers
#   resume-server    let a paused server go on (SIGCONT)
#   server           print the PULSE_SERVER value clients use for this server
#
# With SONIMET_PULSE_DEVICES=none, start brings up a server with no sink and no source at all
# (for tests of a machine without a recording device).
#
# With SONIMET_PULSE_FLAVOUR=pipewire the server is PipeWire's PulseAudio service instead: a
# private D-Bus session, pipewire, wireplumber and pipewire-pulse under DIR, the same null sink,
# its monitor as the default source (stereo, mixed to mono for a mono recorder), and DIR/native a
# link to the service's socket. kill-server kills pipewire-pulse; start brings the whole set up
# again.
#
# The runtime directory comes from SONIMET_PULSE_DIR, or else from PULSE_SERVER=unix:DIR/native
# (the ENVIRONMENT the tests get). Clients connect with PULSE_SERVER=unix:DIR/native.
set -euo pipefail

if [ -n "${SONIMET_PULSE_DIR:-}" ]; then
  dir=$SONIMET_PULSE_DIR
elif [[ "${PULSE_SERVER:-}" == unix:*/native ]]; then
  dir=${PULSE_SERVER#unix:}
  dir=${dir%/native}
else
  echo "private_pulse: set SONIMET_PULSE_DIR (or PULSE_SERVER=unix:DIR/native)" >&2
  exit 2
fi
socket=$dir/native
export PULSE_SERVER=unix:$socket
readonly sink=sonimet_sink source=sonimet_source rate=44100
# The sink runs at the lowest latency its streams ask for, and the source delivers to recorders
# at that pace: 100 ms keeps a recorder's wake-ups near the ~11 a second of real input (20 ms made
# the server send 200 small chunks a second and cost a recorder 2 % of a core).
readonly play_latency_ms=100
flavour=${SONIMET_PULSE_FLAVOUR:-pulseaudio}
case "$flavour" in
  pulseaudio) server_comm=pulseaudio ;;
  pipewire) server_comm=pipewire-pulse ;;
  *) echo "private_pulse: SONIMET_PULSE_FLAVOUR is pulseaudio or pipewire, not $flavour" >&2; exit 2 ;;
esac

die() { echo "private_pulse: $*" >&2; exit 1; }

# pid_alive NAME COMM: the PID recorded as NAME runs and is still the program COMM (a recycled
# PID of someone else's process is never touched). A zombie is dead: nobody may reap it here.
pid_alive() {
  local file=$dir/$1.pid pid stat
  [ -f "$file" ] || return 1
  pid=$(cat "$file")
  [[ "$pid" =~ ^[0-9]+$ ]] || return 1
  [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = "$2" ] || return 1
  stat=$(cat "/proc/$pid/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  [ "${stat%% *}" != Z ]
}

# end NAME COMM: stops the process recorded as NAME (TERM, then KILL after about 2 s).
end() {
  local file=$dir/$1.pid pid i
  if pid_alive "$1" "$2"; then
    pid=$(cat "$file")
    kill -TERM "$pid" 2>/dev/null || true
    for i in $(seq 20); do
      pid_alive "$1" "$2" || break
      sleep 0.1
    done
    if pid_alive "$1" "$2"; then kill -KILL "$pid" 2>/dev/null || true; fi
  fi
  rm -f "$file"
}

answers() { timeout 2 pactl info >/dev/null 2>&1; }

write_config() {
  echo "load-module module-native-protocol-unix auth-anonymous=1 socket=$socket" >"$dir/server.pa"
  [ "${SONIMET_PULSE_DEVICES:-}" = none ] && return 0
  cat >>"$dir/server.pa" <<CONFIG
load-module module-null-sink sink_name=$sink rate=$rate
load-module module-remap-source source_name=$source master=$sink.monitor channels=1 channel_map=mono
set-default-sink $sink
set-default-source $source
CONFIG
}

# PipeWire's set: each part is waited for before the next needs it.
start_pipewire() {
  local xdg=$dir/xdg i
  export XDG_RUNTIME_DIR=$xdg HOME=$dir/home DBUS_SESSION_BUS_ADDRESS=unix:path=$xdg/bus
  unset PULSE_SERVER  # pipewire-pulse would take it for its own address
  dbus-daemon --session --address="$DBUS_SESSION_BUS_ADDRESS" --nofork --nopidfile \
    >"$dir/dbus.log" 2>&1 </dev/null &
  echo $! >"$dir/dbus.pid"
  for i in $(seq 50); do [ -S "$xdg/bus" ] && break; sleep 0.1; done
  pipewire >"$dir/pipewire.log" 2>&1 </dev/null &
  echo $! >"$dir/pipewire.pid"
  for i in $(seq 50); do [ -S "$xdg/pipewire-0" ] && break; sleep 0.1; done
  wireplumber >"$dir/wireplumber.log" 2>&1 </dev/null &
  echo $! >"$dir/wireplumber.pid"
  pipewire-pulse >"$dir/server.log" 2>&1 </dev/null &
  echo $! >"$dir/server.pid"
  for i in $(seq 50); do [ -S "$xdg/pulse/native" ] && break; sleep 0.1; done
  ln -sf "$xdg/pulse/native" "$socket"
}

# The devices of a PipeWire server, made once it answers (it reads no server.pa). The default
# sink and source are kept by wireplumber, which may take a moment to be ready for them.
pipewire_devices() {
  local i
  [ "${SONIMET_PULSE_DEVICES:-}" = none ] && return 0
  pactl load-module module-null-sink sink_name=$sink rate=$rate >/dev/null
  for i in $(seq 50); do
    pactl set-default-sink $sink 2>/dev/null && pactl set-default-source $sink.monitor 2>/dev/null &&
      [ "$(pactl get-default-source 2>/dev/null)" = $sink.monitor ] && return 0
    sleep 0.1
  done
  die "the PipeWire server did not take $sink as its default within 5 s"
}

start_server() {
  mkdir -p "$dir/xdg" "$dir/home"
  chmod 700 "$dir/xdg"
  rm -f "$socket"
  if [ "$flavour" = pipewire ]; then
    (start_pipewire)
  else
    write_config
    XDG_RUNTIME_DIR=$dir/xdg HOME=$dir/home \
    pulseaudio -n -F "$dir/server.pa" --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
    --realtime=no --high-priority=no >"$dir/server.log" 2>&1 </dev/null &
    echo $! >"$dir/server.pid"
  fi
  local i
  for i in $(seq 100); do
    if answers; then
      [ "$flavour" = pipewire ] && pipewire_devices
      return 0
    fi
    pid_alive server $server_comm || die "the server exited; see $dir/server.log"
    sleep 0.1
  done
  die "the server did not answer within 10 s; see $dir/server.log"
}

# A fresh server sends a recording its first data only after about 2 s; wait that out here, so
# every test records at once.
wait_for_sound() {
  local bytes
  bytes=$( (timeout 5 parec --raw --format=s16le --rate=$rate --channels=1 --latency-msec=20 \
    2>/dev/null || true) | head -c 2048 | wc -c)
  [ "$bytes" -eq 2048 ] || die "the default source delivered no sound within 5 s"
}

start_silence() {
  pid_alive silence pacat && return 0
  pacat --playback --raw --format=s16le --rate=$rate --channels=1 --latency-msec=$play_latency_ms \
    --device=$sink </dev/zero >/dev/null 2>&1 &
  echo $! >"$dir/silence.pid"
}

stop_tone() {
  end tone pacat
  end tone-synth sox
  rm -f "$dir/tone.fifo"
}

stop_all() {
  stop_tone
  end silence pacat
  end server $server_comm
  if [ "$flavour" = pipewire ]; then
    end wireplumber wireplumber
    end pipewire pipewire
    end dbus dbus-daemon
  fi
  rm -f "$socket"
}

case "${1:-}" in
  start)
    mkdir -p "$dir"
    if ! (pid_alive server $server_comm && answers); then
      stop_all  # a stale or dead server from a crashed run
      start_server
    fi
    [ "${SONIMET_PULSE_DEVICES:-}" = none ] && exit 0
    start_silence
    pactl set-sink-volume $sink 100%
    wait_for_sound
    ;;
  stop)
    stop_all
    ;;
  play)
    freq=${2:?"play needs a frequency in Hz"}
    amp=${3:-0.5}
    [[ "$freq" =~ ^[0-9]+(\.[0-9]+)?$ ]] || die "play: not a frequency: $freq"
    [[ "$amp" =~ ^(0(\.[0-9]+)?|1(\.0+)?)$ ]] || die "play: amplitude must lie in 0..1: $amp"
    answers || die "no server answers at $socket; run start first"
    stop_tone
    mkfifo "$dir/tone.fifo"
    # An hour of tone, streamed: sox writes into the FIFO, pacat plays it.
    sox -q -n -r $rate -c 1 -b 16 -e signed-integer -t raw - synth 3600 sine "$freq" vol "$amp" \
      >"$dir/tone.fifo" 2>/dev/null &
    echo $! >"$dir/tone-synth.pid"
    pacat --playback --raw --format=s16le --rate=$rate --channels=1 --latency-msec=$play_latency_ms \
      --device=$sink <"$dir/tone.fifo" >/dev/null 2>&1 &
    echo $! >"$dir/tone.pid"
    # Return once the server plays it, so a recording started next hears the tone at once.
    for i in $(seq 50); do
      pactl list sink-inputs 2>/dev/null |
        grep -q "application.process.id = \"$(cat "$dir/tone.pid")\"" && exit 0
      pid_alive tone pacat || die "play: pacat exited"
      sleep 0.1
    done
    die "play: the tone did not start within 5 s"
    ;;
  stop-tone)
    stop_tone
    ;;
  volume)
    percent=${2:?"volume needs a percentage"}
    [[ "$percent" =~ ^[0-9]+$ ]] || die "volume: not a percentage: $percent"
    pactl set-sink-volume $sink "$percent%"
    ;;
  kill-server)
    if pid_alive server $server_comm; then kill -KILL "$(cat "$dir/server.pid")"; fi
    ;;
  pause-server | resume-server)
    signal=STOP
    [ "$1" = resume-server ] && signal=CONT
    pid_alive server $server_comm || die "$1: no server runs"
    kill -$signal "$(cat "$dir/server.pid")"
    ;;
  server)
    echo "$PULSE_SERVER"
    ;;
  *)
    sed -n '2,/^set /p' "$0" | grep '^#' | sed 's/^# \{0,1\}//' >&2
    exit 2
    ;;
esac
