# Test services started and stopped by scripts/test. Sourced, not run.

TEST_HOME=$(mktemp -d /tmp/zr-test-home.XXXXXX)
_zr_pids=()

# Xvfb on a free display number, with openbox as the window manager.
start_test_display() {
  local n
  for n in $(seq 90 140); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
  done
  Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp +extension RANDR +extension COMPOSITE >"$TEST_HOME/xvfb.log" 2>&1 &
  _zr_pids+=($!)
  export DISPLAY=":$n"
  local i
  for i in $(seq 1 100); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.05
  done
  HOME="$TEST_HOME" openbox --sm-disable >"$TEST_HOME/openbox.log" 2>&1 &
  _zr_pids+=($!)
  sleep 0.3
  echo "test display $DISPLAY ready (Xvfb + openbox)"
}

stop_test_services() {
  local p
  for p in "${_zr_pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$TEST_HOME"
}
