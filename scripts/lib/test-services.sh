# Test services: one desktop (X server, window manager, session bus, keyring, notifications,
# accessibility bus, sound server) for scripts/test, for each x11 test entry (x11-test-session)
# and for anyone running a test or a benchmark by hand. Sourced, not run.

_zr_lib_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$_zr_lib_dir/session-bus.sh"
source "$_zr_lib_dir/test-managers.sh"
_zr_root=$(cd "$_zr_lib_dir/../.." && pwd)
TEST_HOME=$(mktemp -d "${TMPDIR:-/tmp}/zr-test-home.XXXXXX")
_zr_pids=()

# Polls a condition every 20 ms for at most $1 tenths of a second; the condition is the rest.
# A condition that returns 2 has failed for good.
_zr_wait_for() {
  local tenths=$1 i status
  shift
  for ((i = 0; i < tenths * 5; i++)); do
    "$@"
    status=$?
    [ "$status" = 0 ] && return 0
    [ "$status" = 2 ] && return 1
    sleep 0.02
  done
  "$@"
}

# True once the window manager runs and has announced itself; gives up when it has died.
_zr_window_manager_up() {
  kill -0 "$1" 2>/dev/null || return 2
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

# True once a compositing manager owns the screen's _NET_WM_CM_S0 selection.
_zr_compositor_up() {
  python3 - <<'PY'
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XInternAtom.restype = ctypes.c_ulong
x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XGetSelectionOwner.restype = ctypes.c_ulong
d = x.XOpenDisplay(None)
sys.exit(0 if d and x.XGetSelectionOwner(d, x.XInternAtom(d, b"_NET_WM_CM_S0", 0)) else 1)
PY
}

# Asks openbox for desktop $1 until it is there: a request made before openbox has counted its
# desktops is dropped.
_zr_switch_desktop() {
  _zr_wait_for 100 _zr_on_desktop "$1"
}
_zr_on_desktop() {
  xdotool set_desktop "$1" && [ "$(xdotool get_desktop 2>/dev/null)" = "$1" ]
}

# Xvfb (ZR_TEST_SCREEN pixels, 1920x1080 by default) with a window manager: openbox, or the one
# ZR_TEST_WM names (one of test-managers.sh's; cmake/ZrTargets.cmake sets it
# per entry, for the tests whose windows stack, activate or take a click, or that a capture must
# leave our windows out of). The server picks a free display number
# itself (-displayfd), so runs side by side never race for one, and listens only on the abstract socket:
# a socket file of a server that is going away could be unlinked under a new one of the same
# number. Exports DISPLAY once the manager manages it. ZR_OPENBOX_DEBUG=1 has openbox write its
# debug log (key binding reloads, focus decisions) to $TEST_HOME/openbox.log.
start_test_display() {
  local attempt
  for attempt in 1 2 3; do
    _zr_start_display && return 0
    echo "test display: attempt $attempt failed" >&2
  done
  return 1
}

# Starts the window manager $1 on $DISPLAY in the background; its pid in _zr_wm_pid. Each runs
# with its log in $TEST_HOME/$1.log, and without a compositor of its own (the tests' compositing
# variants start xcompmgr) but GNOME's and KDE's: mutter always composites, on an overlay window of
# its own, and so does kwin (kwin-bare is KWin without its compositing). mutter joins no session
# bus: the test bus starts after the display, and one it started itself would outlive it. KWin joins
# the test bus, which then starts first (start_test_desktop), as on KDE's desktop.
_zr_start_window_manager() {
  local log="$TEST_HOME/$1.log"
  case "$1" in
  openbox)
    # openbox's own rc.xml without its desktop-switch popup: shown over the middle of the screen after
    # the switches below, it took drops and pointer clicks meant for the windows under test.
    sed 's|<popupTime>[0-9]*</popupTime>|<popupTime>0</popupTime>|' /etc/xdg/openbox/rc.xml >"$TEST_HOME/openbox-rc.xml"
    HOME="$TEST_HOME" openbox --sm-disable --config-file "$TEST_HOME/openbox-rc.xml" ${ZR_OPENBOX_DEBUG:+--debug} >"$log" 2>&1 &
    ;;
  metacity)
    # Settings in memory: nothing reaches the home, and no dconf service is needed.
    HOME="$TEST_HOME" GSETTINGS_BACKEND=memory metacity --sm-disable --no-composite >"$log" 2>&1 &
    ;;
  xfwm4)
    HOME="$TEST_HOME" xfwm4 --compositor=off --sm-client-disable >"$log" 2>&1 &
    ;;
  icewm)
    # Its task bar without a system tray: the tests' tray host (trayer) holds the tray selection.
    mkdir -p "$TEST_HOME/icewm"
    printf 'TaskBarEnableSystemTray=0\nTaskBarShowTray=0\nTaskBarShowClock=0\nTaskBarShowMailboxStatus=0\nTaskBarShowCPUStatus=0\nTaskBarShowNetStatus=0\nTaskBarShowMEMStatus=0\nTaskBarShowAPMStatus=0\nShowSplash=0\n' \
      >"$TEST_HOME/icewm/preferences"
    HOME="$TEST_HOME" ICEWM_PRIVCFG="$TEST_HOME/icewm" icewm >"$log" 2>&1 &
    ;;
  mutter | gnome)
    # Settings in memory, as metacity's; its close and open animations run as on a desktop. In the
    # GNOME session the programs started after it are told their desktop is GNOME's, and Qt then
    # names GNOME's icon theme (Adwaita).
    HOME="$TEST_HOME" GSETTINGS_BACKEND=memory DBUS_SESSION_BUS_ADDRESS=disabled: \
      mutter --x11 --replace --sm-disable >"$log" 2>&1 &
    if [ "$1" = gnome ]; then export XDG_CURRENT_DESKTOP=GNOME; fi
    ;;
  kwin | kwin-bare)
    # Two desktops (its default is one), for the desktop switches below. On Xvfb it composites with
    # OpenGL through Mesa's software renderer, on which it leaves its animations out unless told:
    # on a desktop with a graphics card a window it unmaps fades away. Its frames are Breeze's, as
    # on KDE's desktop (with them it keeps an InputOnly window over each frame, for the resize
    # borders); without the plugin it would draw plain ones and the rows would try another KWin.
    if ! dpkg-query -W -f='${Status}' kwin-style-breeze 2>/dev/null | grep -q 'install ok installed'; then
      echo "KWin's Breeze decoration is missing (kwin-style-breeze: scripts/install-deps installs it)" >&2
      return 1
    fi
    mkdir -p "$TEST_HOME/kwin-config"
    printf '[Desktops]\nNumber=2\nRows=1\n\n[org.kde.kdecoration2]\nlibrary=org.kde.breeze\ntheme=Breeze\n' \
      >"$TEST_HOME/kwin-config/kwinrc"
    # KWIN_COMPOSE=N switches its compositing off; its own choice is OpenGL (naming that, O, leaves
    # it owning the compositing selection but no longer painting).
    local compose=()
    [ "$1" = kwin-bare ] && compose=(KWIN_COMPOSE=N)
    env HOME="$TEST_HOME" XDG_CONFIG_HOME="$TEST_HOME/kwin-config" DBUS_SESSION_BUS_ADDRESS="${DBUS_SESSION_BUS_ADDRESS:-disabled:}" \
      QT_QPA_PLATFORM=xcb "${compose[@]}" KWIN_EFFECTS_FORCE_ANIMATIONS=1 kwin_x11 --replace >"$log" 2>&1 &
    ;;
  *)
    echo "unknown window manager '$1' (ZR_TEST_WM: $(zr_test_manager_list))" >&2
    return 1
    ;;
  esac
  _zr_wm_pid=$!
}

# Xorg with the dummy video driver, for the tests whose monitors change while the application runs
# (ZR_TEST_XSERVER=xorg-dummy): real RandR outputs DUMMY0…DUMMY15, each with a CRTC of its own,
# switched on, moved, given modes and switched off with xrandr. Xvfb has a single output. No VT, no
# input devices but XTEST's, no configuration of the host's; the framebuffer may grow to 8192×4096.
_zr_start_xorg_dummy() {
  local config="$TEST_HOME/xorg"
  mkdir -p "$config/conf.d"
  echo "# nothing of the host's" >"$config/conf.d/00-none.conf"
  cat >"$config/xorg.conf" <<'CONF'
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
  Option "AutoAddGPU" "false"
  Option "DontVTSwitch" "true"
  Option "AllowMouseOpenFail" "true"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 140000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 8192 4096
  EndSubSection
EndSection
CONF
  Xorg -noreset -nolisten tcp -nolisten unix -novtswitch -sharevts -config "$config/xorg.conf" \
    -configdir "$config/conf.d" -logfile "$TEST_HOME/xorg.log" -displayfd 3 3>"$1" >"$TEST_HOME/xserver.log" 2>&1 &
}

# The dummy server's first output at ZR_TEST_SCREEN (1920x1080 by default), the others off, the
# root no larger: the size the application's connection starts with, as on a laptop before a
# monitor is plugged in.
_zr_xorg_dummy_layout() {
  local size=${ZR_TEST_SCREEN:-1920x1080} mode="zr-${ZR_TEST_SCREEN:-1920x1080}" w h
  w=${size%x*} h=${size#*x}
  xrandr --newmode "$mode" 60 "$w" "$w" "$w" "$w" "$h" "$h" "$h" "$h" 2>/dev/null
  xrandr --addmode DUMMY0 "$mode" && xrandr --output DUMMY0 --mode "$mode" --pos 0x0 --primary && xrandr --fb "$size"
}

_zr_start_display() {
  local numberfile="$TEST_HOME/display-number" xvfb wm manager=${ZR_TEST_WM:-openbox} server=${ZR_TEST_XSERVER:-xvfb}
  : >"$numberfile"
  case "$server" in
  xvfb)
    Xvfb -displayfd 3 -screen 0 "${ZR_TEST_SCREEN:-1920x1080}x24" -nolisten tcp -nolisten unix +extension RANDR +extension COMPOSITE \
      3>"$numberfile" >"$TEST_HOME/xserver.log" 2>&1 &
    ;;
  xorg-dummy) _zr_start_xorg_dummy "$numberfile" ;;
  *)
    echo "unknown X server '$server' (ZR_TEST_XSERVER: xvfb or xorg-dummy)" >&2
    return 1
    ;;
  esac
  xvfb=$!
  # The number is written once the server accepts connections.
  if ! _zr_wait_for 200 test -s "$numberfile" || ! kill -0 "$xvfb" 2>/dev/null; then
    echo "the test X server did not start:" >&2
    cat "$TEST_HOME/xserver.log" >&2
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
    return 1
  fi
  export DISPLAY=":$(head -n 1 "$numberfile")"
  if [ "$server" = xorg-dummy ] && ! _zr_xorg_dummy_layout >>"$TEST_HOME/xserver.log" 2>&1; then
    echo "the dummy X server did not take its first layout:" >&2
    cat "$TEST_HOME/xserver.log" >&2
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
    return 1
  fi
  if ! _zr_start_window_manager "$manager"; then
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
    return 1
  fi
  wm=$_zr_wm_pid
  if ! _zr_wait_for 200 _zr_window_manager_up "$wm"; then
    echo "$manager did not take $DISPLAY:" >&2
    cat "$TEST_HOME/$manager.log" >&2
    kill "$wm" "$xvfb" 2>/dev/null
    wait "$wm" "$xvfb" 2>/dev/null
    return 1
  fi
  _zr_pids+=("$xvfb" "$wm")
  # GNOME's and KDE's managers composite: the tests' first windows come once they draw the screen.
  if [[ $manager == mutter || $manager == gnome || $manager == kwin ]] && ! _zr_wait_for 200 _zr_compositor_up; then
    echo "$manager did not start compositing on $DISPLAY:" >&2
    cat "$TEST_HOME/$manager.log" >&2
    kill "$wm" "$xvfb" 2>/dev/null
    wait "$wm" "$xvfb" 2>/dev/null
    return 1
  fi
  # The first key typed through XTEST once openbox runs makes it drop every key binding and take
  # them again, one round trip each: on a busy machine a test's Alt+F4 right after its first key
  # reached the window instead of openbox. That key is typed here: a desktop switch openbox has
  # made says it has started, and one asked after the key says it has taken its bindings again
  # (it handles both in order), so they stand before any test types. The other managers are
  # asked for the desktop switches too: one answered says the manager serves requests.
  if ! _zr_switch_desktop 1 || ! xdotool key shift || ! _zr_switch_desktop 0; then
    echo "$manager did not answer a desktop switch on $DISPLAY" >&2
    kill "$wm" "$xvfb" 2>/dev/null
    wait "$wm" "$xvfb" 2>/dev/null
    return 1
  fi
  # Its process too, for the tests where a manager is slow to answer (stopped a while).
  export ZR_TEST_WM=$manager ZR_TEST_WM_PID=$wm
  echo "test display $DISPLAY ready ($server + $manager)"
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
# Exports ZR_TEST_S3_ENDPOINT and ZR_TEST_S3_FOLDER (its buckets on disk); access key and secret
# key are the server's fixed test pair. scripts/test runs one for the unit tests, and each x11
# session one of its own.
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
  "$_zr_root/scripts/install-test-peers"
  local dir="$TEST_HOME/s3" portfile="$TEST_HOME/s3.port"
  mkdir -p "$dir"
  # The server's continuation tokens are DES-sealed, which OpenSSL 3 keeps in its legacy provider.
  node --openssl-legacy-provider "$_zr_lib_dir/s3-test-server.js" "$dir" "$portfile" zr-test zr-r2 zr-test-usage \
    >"$TEST_HOME/s3.log" 2>&1 &
  _zr_pids+=($!)
  if ! _zr_wait_for 100 test -s "$portfile"; then
    echo "S3 test server did not start:" >&2
    cat "$TEST_HOME/s3.log" >&2
    return 1
  fi
  export ZR_TEST_S3_ENDPOINT="http://127.0.0.1:$(cat "$portfile")"
  export ZR_TEST_S3_ACCESS_KEY=S3RVER ZR_TEST_S3_SECRET_KEY=S3RVER ZR_TEST_S3_FOLDER="$dir"
  echo "test S3 server ready at $ZR_TEST_S3_ENDPOINT"
}

_zr_notifications_up() {
  dbus-send --session --print-reply --dest=org.freedesktop.Notifications /org/freedesktop/Notifications \
    org.freedesktop.Notifications.GetServerInformation >/dev/null 2>&1
}

# A private D-Bus session with gnome-keyring (unlocked with a throw-away password) and a fake
# notification service that records what it receives. The bus stays our child, so it ends with
# us, and the keyring leaves with the bus.
# The bus activates only services of the test desktop's own folder, never the host's: a host with
# GNOME's or KDE's desktop installed would start its portal and their backends on it, which join
# the accessibility bus beside the applications under test.
start_test_dbus() {
  local addressfile="$TEST_HOME/dbus-address" config="$TEST_HOME/session-bus.conf"
  : >"$addressfile"
  mkdir -p "$TEST_HOME/dbus-services"
  write_session_bus_config "$config" "$TEST_HOME" "$TEST_HOME/dbus-services" || return 1
  export ZR_TEST_DBUS_SERVICES="$TEST_HOME/dbus-services"
  dbus-daemon --config-file="$config" --nofork --nopidfile --print-address=3 3>"$addressfile" >/dev/null 2>&1 &
  _zr_pids+=($!)
  if ! _zr_wait_for 100 test -s "$addressfile"; then
    echo "the test session bus did not start" >&2
    return 1
  fi
  export DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$addressfile")
  mkdir -p "$TEST_HOME/keyring-data" "$TEST_HOME/runtime"
  chmod 700 "$TEST_HOME/runtime"
  printf 'zr-test-keyring' | XDG_DATA_HOME="$TEST_HOME/keyring-data" XDG_RUNTIME_DIR="$TEST_HOME/runtime" \
    gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null
  export ZR_TEST_KEYRING_PASSWORD=zr-test-keyring
  export ZR_FAKE_NOTIFICATIONS_LOG="$TEST_HOME/notifications.jsonl"
  : >"$ZR_FAKE_NOTIFICATIONS_LOG"
  "$_zr_lib_dir/fake-notification-service" >"$TEST_HOME/fake-notifications.log" 2>&1 &
  _zr_pids+=($!)
  _zr_wait_for 100 _zr_notifications_up || echo "the fake notification service did not start" >&2
  echo "test session bus ready (gnome-keyring, fake notifications)"
}

_zr_atspi_up() {
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1
}

# A private accessibility (AT-SPI) bus announced on the test session bus and on the test display,
# with toolkit accessibility switched on. Needs start_test_display and start_test_dbus first.
start_test_atspi() {
  mkdir -p "$TEST_HOME/runtime"
  HOME="$TEST_HOME" XDG_RUNTIME_DIR="$TEST_HOME/runtime" \
    /usr/libexec/at-spi-bus-launcher --launch-immediately >"$TEST_HOME/atspi.log" 2>&1 &
  _zr_pids+=($!)
  _zr_wait_for 100 _zr_atspi_up
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
    string:org.a11y.Status string:IsEnabled variant:boolean:true >/dev/null
  export ZR_TEST_ATSPI=1
  echo "test accessibility bus ready"
}

# A private PulseAudio daemon on a socket of its own: a null sink as the default sink (its monitor
# is the system audio) and a second null sink remapped into a plain source as the test microphone.
# Without realtime scheduling, which it takes as root: a test daemon has no use for it, and its
# realtime limits can end it on a loaded machine.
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
  HOME="$dir" XDG_RUNTIME_DIR="$dir/runtime" PULSE_RUNTIME_PATH="$dir/runtime" PULSE_STATE_PATH="$dir/state" \
    pulseaudio -n -F "$dir/default.pa" --daemonize=no --exit-idle-time=-1 --disallow-exit --realtime=no \
    --high-priority=no --use-pid-file=no --log-target=file:"$dir/pulseaudio.log" &
  _zr_pids+=($!)
  export PULSE_SERVER="unix:$dir/runtime/native"
  if ! _zr_wait_for 100 pactl info >/dev/null 2>&1; then
    echo "the test PulseAudio did not start:" >&2
    tail -n 20 "$dir/pulseaudio.log" >&2
    return 1
  fi
  echo "test PulseAudio ready at $PULSE_SERVER"
}

# The fonts scripts/install-deps installs, and no other the host has (a GNOME or KDE desktop brings
# Noto, whose taller text moves controls): tests/support/fonts.conf. GTK programs a test starts keep
# their settings in memory, since the test bus activates no dconf.
use_test_fonts() {
  export FONTCONFIG_FILE="$_zr_root/tests/support/fonts.conf" GSETTINGS_BACKEND=memory
}

# What scripts/test and scripts/soak run the entries beside: the tests' fonts, the S3 server (shared
# by every test, x11 ones included), a session bus with the keyring and notifications and a sound
# server for the unit entries; then the environment the entries run in.
start_test_run_services() {
  use_test_fonts && start_test_s3_server && start_test_dbus && start_test_pulseaudio && use_test_run_environment
}

# The environment the entries run in: peers required, stacks printed, homes of their own.
use_test_run_environment() {
  # Here a test whose peer is missing fails instead of skipping.
  export ZR_REQUIRE_PEERS=1
  # An abort (qFatal, std::terminate) prints its stack as a fault does.
  export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0:handle_abort=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  # The checks that compile every header and analyse the input readers (tests/Source) keep the
  # user's compiler cache and their record of clean sources: under the test home they would find
  # them empty and compile everything again each run.
  if command -v ccache >/dev/null; then
    export CCACHE_DIR="${CCACHE_DIR:-$(ccache -k cache_dir)}" CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-$(ccache -k max_size)}"
  fi
  export ZR_CHECK_CACHE_DIR="${ZR_CHECK_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/zelk-rovozizoro-checks}"
  # Tests never read or write the user's own settings, logs or data.
  export HOME="$TEST_HOME" XDG_CONFIG_HOME="$TEST_HOME/.config" XDG_DATA_HOME="$TEST_HOME/.local/share" \
         XDG_STATE_HOME="$TEST_HOME/.local/state" XDG_CACHE_HOME="$TEST_HOME/.cache"
}

# Everything an x11 test may use but the S3 server: a desktop of its own.
start_test_desktop() {
  # KWin joins the test bus, as on KDE's desktop (its compositing is followed and suspended over
  # it): the bus comes first there.
  if [[ ${ZR_TEST_WM:-openbox} == kwin* ]]; then
    use_test_fonts && start_test_dbus && start_test_display && start_test_atspi && start_test_pulseaudio
  else
    use_test_fonts && start_test_display && start_test_dbus && start_test_atspi && start_test_pulseaudio
  fi
}

# Newest first, so that clients go before the servers they talk to. Only those still running: the
# number of one that has ended may already belong to another process of the machine (they wrap
# at 32768), and a signal sent there ends someone else's test or application.
stop_test_services() {
  local i running
  running=" $(jobs -rp | tr '\n' ' ') "
  for ((i = ${#_zr_pids[@]} - 1; i >= 0; i--)); do
    [[ $running == *" ${_zr_pids[i]} "* ]] && kill "${_zr_pids[i]}" 2>/dev/null
  done
  wait 2>/dev/null || true
  rm -rf "$TEST_HOME"
}
