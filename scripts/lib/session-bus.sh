# A private session bus configuration: its socket in a folder of the caller's, and activation only
# from the service folder it names (none without one), never the host's. Sourced, not run.
# Usage: write_session_bus_config FILE SOCKET_DIR [SERVICE_DIR]
write_session_bus_config() {
  local services=
  [ -z "${3:-}" ] || services="  <servicedir>$3</servicedir>"
  cat >"$1" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:dir=$2</listen>
  <auth>EXTERNAL</auth>
$services
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
}
