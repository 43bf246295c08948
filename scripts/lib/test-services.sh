# Test services started and stopped by scripts/test. Sourced, not run.

TEST_HOME=$(mktemp -d /tmp/zr-test-home.XXXXXX)
_zr_pids=()

# Xvfb on a free display number, with openbox as the window manager.
start_test_display() {
  local n i pid
  for n in $(seq 90 140); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp +extension RANDR +extension COMPOSITE >"$TEST_HOME/xvfb.log" 2>&1 &
    pid=$!
    export DISPLAY=":$n"
    for i in $(seq 1 100); do
      # A server that lost the race for this number exits: another run's display is not ours.
      kill -0 "$pid" 2>/dev/null || break
      xdpyinfo >/dev/null 2>&1 && break
      sleep 0.05
    done
    if kill -0 "$pid" 2>/dev/null; then
      _zr_pids+=("$pid")
      break
    fi
  done
  HOME="$TEST_HOME" openbox --sm-disable >"$TEST_HOME/openbox.log" 2>&1 &
  _zr_pids+=($!)
  sleep 0.3
  echo "test display $DISPLAY ready (Xvfb + openbox)"
}

# The test display's compositing variant: xcompmgr on it until the services stop. Tests that
# need both variants start their own through tests/support/TestCompositor.h.
start_test_compositor() {
  xcompmgr >"$TEST_HOME/xcompmgr.log" 2>&1 &
  _zr_pids+=($!)
  sleep 0.3 # it owns _NET_WM_CM_S0 once it has set up
  echo "test compositor ready on $DISPLAY (xcompmgr)"
}

# The S3-compatible server (signature-checking) on 127.0.0.1, with the buckets the cloud tests use.
# Exports ZR_TEST_S3_ENDPOINT; access key and secret key are the server's fixed test pair.
# ZR_TEST_WITHOUT_S3=1 leaves it out (the cloud tests against it then fail under scripts/test).
start_test_s3_server() {
  if [ "${ZR_TEST_WITHOUT_S3:-0}" = 1 ]; then
    echo "S3 test server left out (ZR_TEST_WITHOUT_S3=1); the cloud tests against it will fail" >&2
    return 0
  fi
  local major
  major=$(node -p 'process.versions.node.split(".")[0]' 2>/dev/null || echo 0)
  if [ "$major" -lt 20 ]; then
    echo "S3 test server needs Node.js 20 or later (found ${major}); the cloud tests against it will fail" >&2
    return 0
  fi
  scripts/install-test-peers
  local dir="$TEST_HOME/s3" portfile="$TEST_HOME/s3.port" i
  mkdir -p "$dir"
  # The server's continuation tokens are DES-sealed, which OpenSSL 3 keeps in its legacy provider.
  node --openssl-legacy-provider scripts/lib/s3-test-server.js "$dir" "$portfile" zr-test zr-r2 >"$TEST_HOME/s3.log" 2>&1 &
  _zr_pids+=($!)
  for i in $(seq 1 200); do
    [ -s "$portfile" ] && break
    sleep 0.05
  done
  if [ ! -s "$portfile" ]; then
    echo "S3 test server did not start:" >&2
    cat "$TEST_HOME/s3.log" >&2
    return 1
  fi
  export ZR_TEST_S3_ENDPOINT="http://127.0.0.1:$(cat "$portfile")"
  export ZR_TEST_S3_ACCESS_KEY=S3RVER ZR_TEST_S3_SECRET_KEY=S3RVER
  echo "test S3 server ready at $ZR_TEST_S3_ENDPOINT"
}

# A private D-Bus session with gnome-keyring (unlocked with a throw-away password) and a fake
# notification service that records what it receives.
start_test_dbus() {
  local out
  out=$(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1)
  export DBUS_SESSION_BUS_ADDRESS=$(printf '%s\n' "$out" | sed -n 1p)
  _zr_pids+=($(printf '%s\n' "$out" | sed -n 2p))
  mkdir -p "$TEST_HOME/keyring-data" "$TEST_HOME/runtime"
  chmod 700 "$TEST_HOME/runtime"
  # gnome-keyring leaves with the bus; its own pid is not ours to keep.
  printf 'zr-test-keyring' | XDG_DATA_HOME="$TEST_HOME/keyring-data" XDG_RUNTIME_DIR="$TEST_HOME/runtime" \
    gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null
  export ZR_TEST_KEYRING_PASSWORD=zr-test-keyring
  export ZR_FAKE_NOTIFICATIONS_LOG="$TEST_HOME/notifications.jsonl"
  : >"$ZR_FAKE_NOTIFICATIONS_LOG"
  scripts/lib/fake-notification-service >"$TEST_HOME/fake-notifications.log" 2>&1 &
  _zr_pids+=($!)
  local i
  for i in $(seq 1 100); do
    dbus-send --session --print-reply --dest=org.freedesktop.Notifications /org/freedesktop/Notifications \
      org.freedesktop.Notifications.GetServerInformation >/dev/null 2>&1 && break
    sleep 0.05
  done
  echo "test session bus ready (gnome-keyring, fake notifications)"
}

# A private accessibility (AT-SPI) bus announced on the test session bus and on the test display,
# with toolkit accessibility switched on. Needs start_test_display and start_test_dbus first.
start_test_atspi() {
  mkdir -p "$TEST_HOME/runtime"
  HOME="$TEST_HOME" XDG_RUNTIME_DIR="$TEST_HOME/runtime" \
    /usr/libexec/at-spi-bus-launcher --launch-immediately >"$TEST_HOME/atspi.log" 2>&1 &
  _zr_pids+=($!)
  local i
  for i in $(seq 1 100); do
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1 &&
      break
    sleep 0.05
  done
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
    string:org.a11y.Status string:IsEnabled variant:boolean:true >/dev/null
  export ZR_TEST_ATSPI=1
  echo "test accessibility bus ready"
}

# A private PulseAudio daemon on a socket of its own: a null sink as the default sink (its monitor
# is the system audio) and a second null sink remapped into a plain source as the test microphone.
start_test_pulseaudio() {
  local dir="$TEST_HOME/pulse"
  mkdir -p "$dir/runtime" "$dir/state"
  chmod 700 "$dir/runtime"
  cat >"$dir/default.pa" <<EOF_PA
load-module module-native-protocol-unix auth-anonymous=1 socket=$dir/runtime/native
load-module module-null-sink rate=48000 sink_name=zr_test_speakers sink_properties=device.description=Test-Speakers
load-module module-null-sink rate=48000 sink_name=zr_test_mic_feed sink_properties=device.description=Test-Microphone-Feed
load-module module-remap-source source_name=zr_test_microphone master=zr_test_mic_feed.monitor source_properties=device.description=Test-Microphone
set-default-sink zr_test_speakers
set-default-source zr_test_microphone
EOF_PA
  HOME="$dir" XDG_RUNTIME_DIR="$dir/runtime" PULSE_RUNTIME_PATH="$dir/runtime" PULSE_STATE_PATH="$dir/state"     pulseaudio -n -F "$dir/default.pa" --daemonize=no --exit-idle-time=-1 --disallow-exit     --use-pid-file=no --log-target=file:"$dir/pulseaudio.log" &
  _zr_pids+=($!)
  export PULSE_SERVER="unix:$dir/runtime/native"
  local i
  for i in $(seq 1 100); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.05
  done
  echo "test PulseAudio ready at $PULSE_SERVER"
}

stop_test_services() {
  local p
  for p in "${_zr_pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$TEST_HOME"
}
