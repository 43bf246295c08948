# The window managers a test desktop can run (scripts/lib/test-services.sh starts each; openbox
# unless ZR_TEST_WM names another), for the scripts that take one by name; "gnome" is mutter in a
# session that names GNOME as its desktop (XDG_CURRENT_DESKTOP), as GNOME starts its programs.
# Sourced, not run.

ZR_TEST_MANAGERS=(openbox metacity xfwm4 icewm mutter gnome kwin kwin-bare)

# True when $1 names one of them.
zr_is_test_manager() {
  local manager
  for manager in "${ZR_TEST_MANAGERS[@]}"; do
    [ "$manager" = "$1" ] && return 0
  done
  return 1
}

# Their names as a person reads a list: "openbox, metacity, … kwin or kwin-bare".
zr_test_manager_list() {
  local all=("${ZR_TEST_MANAGERS[@]}") last
  last=${all[-1]}
  unset 'all[-1]'
  local IFS=,
  printf '%s or %s' "${all[*]}" "$last" | sed 's/,/, /g'
}
