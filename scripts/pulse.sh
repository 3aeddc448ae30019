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
