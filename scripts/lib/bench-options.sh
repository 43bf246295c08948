# The build a benchmark script runs and the folder it writes, so that it leaves the checkout alone.
# Sourced, from the checkout's root:
#   bench_options NAME "$@"   takes --build DIR and --out DIR (or ZR_BENCH_BUILD, ZR_BENCH_OUT) out of
#                             the arguments: bench_build, bench_out and bench_args (what is left).
#   bench_enter SCRIPT "$@"   runs the script where its build finds its modules (below).
#   bench_targets T...        without --build, builds the targets in the checkout's optimised tree
#                             (in the shared mount, as scripts/test does); with one, builds nothing.
#   bench_program PATH        the program PATH (relative to the build) or a failure saying it is missing.
#   bench_display [SIZE]      the test display (test-services.sh: Xvfb of SIZE, 1920x1080 by
#                             default, and openbox) for the rest of the shell, its files in the
#                             output folder; a subshell gets one of its own that ends with it.
#   bench_fresh_home          a home of its own for this run, inside the output folder (the
#                             scripts point TMPDIR at the output folder too).
#   bench_bus_config          a session bus configuration with its socket in the output folder.
#   bench_needs TOOL...       fails, naming what is missing, where a tool is not installed
#                             (scripts/install-deps installs them; a benchmark installs nothing).
# By default the files go to ${TMPDIR:-/tmp}/zr-bench/NAME, kept for the next run (inputs made once).
source "$(dirname "${BASH_SOURCE[0]}")/session-bus.sh"
bench_options() {
  local name=$1
  shift
  bench_build=${ZR_BENCH_BUILD:-} bench_out=${ZR_BENCH_OUT:-} bench_args=()
  while [ $# -gt 0 ]; do
    case "$1" in
      --build) bench_build=${2:?--build needs a folder}; shift 2 ;;
      --build=*) bench_build=${1#--build=}; shift ;;
      --out) bench_out=${2:?--out needs a folder}; shift 2 ;;
      --out=*) bench_out=${1#--out=}; shift ;;
      *) bench_args+=("$1"); shift ;;
    esac
  done
  bench_given_build=${bench_build:+1}
  if [ -n "$bench_build" ]; then
    bench_build=$(realpath "$bench_build")
  else
    bench_build=$(pwd)/build/ci-optimised
  fi
  bench_out=${bench_out:-${TMPDIR:-/tmp}/zr-bench/$name}
  mkdir -p "$bench_out"
  bench_out=$(realpath "$bench_out")
}

bench_targets() {
  [ -n "$bench_given_build" ] && return 0
  build_optimised "$@" >/dev/null
}

bench_program() {
  local program="$bench_build/$1"
  if [ ! -x "$program" ]; then
    echo "$program is missing: build it (ZR_BUILD_TARGETS=... scripts/test) or name another build with --build" >&2
    return 1
  fi
  echo "$program"
}

bench_needs() {
  local missing=() tool
  for tool in "$@"; do command -v "$tool" >/dev/null || missing+=("$tool"); done
  [ ${#missing[@]} = 0 ] && return 0
  echo "not installed: ${missing[*]} (scripts/install-deps installs them)" >&2
  return 1
}

bench_display() {
  ZR_TEST_SCREEN=${1:-1920x1080} TMPDIR=$bench_out source scripts/lib/test-services.sh
  trap stop_test_services EXIT
  ZR_TEST_SCREEN=${1:-1920x1080} start_test_display >/dev/null
}

# A fresh home for this run in the output folder (what an earlier run left there goes first).
bench_fresh_home() {
  rm -rf "$bench_out/home" && mkdir -p "$bench_out/home" || return 1
  echo "$bench_out/home"
}

# A session bus configuration whose socket lies in the output folder (the system's puts it in /tmp),
# for dbus-run-session --config-file and dbus-launch --config-file.
bench_bus_config() {
  local config="$bench_out/session-bus.conf"
  write_session_bus_config "$config" "$bench_out" || return 1
  echo "$config"
}

# Where the script runs: without --build, in the shared mount (enter_source_mount), where it builds.
# A build of the shared mount (every scripts/test build) finds its modules by their paths there, so
# a script given one runs in a mount namespace of its own with that build's checkout at the mount
# point (bound there, nothing written), and its programs are run by those paths.
# Usage: bench_enter SCRIPT "$@" (returns once it runs where it should).
bench_enter() {
  if [ -z "$bench_given_build" ]; then
    enter_source_mount "$@"
    return 0
  fi
  local made root
  if [ -n "${ZR_BENCH_BUILD_ROOT:-}" ]; then
    bench_build=$mount_point/${bench_build#"$ZR_BENCH_BUILD_ROOT"/}
    return 0
  fi
  made=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$bench_build/CMakeCache.txt" 2>/dev/null)
  [ -n "$mount_point" ] && [ "$made" = "$mount_point" ] || return 0
  case "$bench_build" in "$mount_point"/*) return 0 ;; esac
  root=$(dirname "$(dirname "$bench_build")")
  mkdir -p "$mount_point" 2>/dev/null || true
  if [ "$(id -u)" != 0 ] || ! unshare -m true 2>/dev/null; then
    echo "$bench_build was built at $mount_point and runs only there (needs root for the mount)" >&2
    return 1
  fi
  ZR_BENCH_BUILD_ROOT=$root exec unshare -m bash -c 'mount --bind "$1" "$2" && shift 2 && exec "$@"' \
    _ "$root" "$mount_point" "$@"
}
