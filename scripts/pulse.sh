# Starts a private PulseAudio with one null sink, so that ALSA's "default" plays
# into it and its monitor can be recorded. Sourced; sets PULSE_PID.
# Shared memory is off: with memfd blocks the server can die on an assertion
# after many short ALSA streams.
start_pulse() {
  local sink=$1 rate=$2
  PULSE_DIR=$(mktemp -d /tmp/velmora-pulse.XXXXXX)
  chmod 700 "$PULSE_DIR"
  export XDG_RUNTIME_DIR="$PULSE_DIR"
  export HOME="${HOME:-$PULSE_DIR}"
  export PULSE_SERVER="unix:$PULSE_DIR/pulse/native"
  pulseaudio --daemonize=no -n --exit-idle-time=-1 --disable-shm=yes --log-target=file:"$PULSE_DIR/log" \
    -L module-native-protocol-unix \
    -L "module-null-sink sink_name=$sink rate=$rate channels=2 format=s16le" >/dev/null 2>&1 &
  PULSE_PID=$!
  local i
  for i in $(seq 100); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.1
  done
  if ! pactl info >/dev/null 2>&1; then
    echo "PulseAudio did not start; its log:" >&2
    cat "$PULSE_DIR/log" >&2 || true
    return 1
  fi
  pactl set-default-sink "$sink"
  export VELMORA_TEST_SINK="$sink" VELMORA_TEST_SINK_RATE="$rate"
}

stop_pulse() {
  if [ -n "${PULSE_PID:-}" ]; then
    kill "$PULSE_PID" 2>/dev/null || true
    wait "$PULSE_PID" 2>/dev/null || true
    PULSE_PID=
  fi
  [ -n "${PULSE_DIR:-}" ] && rm -rf "$PULSE_DIR"
  PULSE_DIR=
}

# Optional, after start_pulse: a "room" the program can listen to. A second
# null sink stands for the room's air and a remapped source over its monitor
# for the microphone: a real source, not a monitor, made the default one. A
# test plays noise into the room with
#   pacat --playback -d "$VELMORA_TEST_ROOM_SINK" ...
# Without it the default source is the output's own monitor: no microphone.
start_room() {
  local room="${VELMORA_TEST_SINK}_room" mic="${VELMORA_TEST_SINK}_mic"
  pactl load-module module-null-sink sink_name="$room" rate="${VELMORA_TEST_SINK_RATE}" channels=1 format=s16le \
    >/dev/null || return 1
  pactl load-module module-remap-source source_name="$mic" master="$room.monitor" channels=1 \
    >/dev/null || return 1
  pactl set-default-source "$mic"
  # The default sink stays the program's output.
  pactl set-default-sink "$VELMORA_TEST_SINK"
  export VELMORA_TEST_ROOM_SINK="$room" VELMORA_TEST_MIC="$mic"
}

# Takes the room away again: the output's monitor is the default source once more.
stop_room() {
  local room="${VELMORA_TEST_SINK}_room" mic="${VELMORA_TEST_SINK}_mic" id
  for id in $(pactl list short modules | awk -v a="source_name=$mic" -v b="sink_name=$room" \
      'index($0, a) || index($0, b) {print $1}' | sort -rn); do
    # The source first: the room's sink takes its source with it.
    pactl unload-module "$id" 2>/dev/null || true
  done
  pactl set-default-source "$VELMORA_TEST_SINK.monitor"
  unset VELMORA_TEST_ROOM_SINK VELMORA_TEST_MIC
}
