# Every checkout builds at one fixed path, in a private mount namespace, so the compiler cache (and
# the precompiled header whose bytes it hashes) serves every clone. Without the rights for that, or
# for a build folder configured elsewhere, the caller builds in place. ZR_SOURCE_MOUNT= switches it
# off. Usage, from the checkout's root: enter_source_mount scripts/NAME "$@" (returns only if it
# stays in place).
mount_point=${ZR_SOURCE_MOUNT-/var/tmp/zelk-rovozizoro-source}
configured_elsewhere() {
  local cache f
  for f in build/*/CMakeCache.txt; do
    [ -f "$f" ] || continue
    # scripts/run builds the release tree in place, since the desktop file names its binary.
    [ "$f" = build/release/CMakeCache.txt ] && continue
    cache=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$f")
    [ "$cache" != "$mount_point" ] && return 0
  done
  return 1
}
enter_source_mount() {
  local root
  root=$(pwd)
  if [ -n "$mount_point" ] && [ "$root" != "$mount_point" ] && [ "$(id -u)" = 0 ] && ! configured_elsewhere &&
     mkdir -p "$mount_point" && unshare -m true 2>/dev/null; then
    exec unshare -m bash -c 'mount --bind "$1" "$2" && cd "$2" && shift 2 && exec "$@"' \
      _ "$root" "$mount_point" "$@"
  fi
}

# Configures the tree of a preset and builds the named targets in it, sharing the compiler cache
# with every checkout (and, as scripts/test does, the tests' code between the trees). Call it after
# enter_source_mount: build_preset PRESET TARGET...
build_preset() {
  local preset=$1
  shift
  export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
  export CCACHE_BASEDIR="$(pwd)" CCACHE_INODECACHE=true CCACHE_DEPEND=true CCACHE_NOHASHDIR=1
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "${ZR_JOBS:-3}" --target "$@"
}

build_optimised() {
  build_preset ci-optimised "$@"
}
