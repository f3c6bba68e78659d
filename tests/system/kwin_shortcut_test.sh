#!/bin/sh
# kwin_shortcut_test.sh DRIVER: the shortcut's session with the desktop's own
# xdg-desktop-portal and xdg-desktop-portal-kde under kwin_wayland --virtual,
# on the private session bus run-on-private-bus.sh gives: Ctrl+Alt+K bound from
# CreateSession's options with no BindShortcuts, the next run's session
# finding it by the token, kglobalaccel's press reaching the program as
# Activated, and a key KWin has already refused. Status 77: skipped.
driver=$1
kwin=/usr/bin/kwin_wayland
portal=/usr/libexec/xdg-desktop-portal
portal_kde=/usr/lib/x86_64-linux-gnu/libexec/xdg-desktop-portal-kde
for tool in "$kwin" "$portal" "$portal_kde" /usr/bin/dbus-send; do
  [ -x "$tool" ] || { echo "skipped: $tool is not installed"; exit 77; }
done
[ "${NIKORIBA_PRIVATE_BUS:-}" = 1 ] || { echo "run under run-on-private-bus.sh"; exit 1; }

dir=$(mktemp -d /tmp/nikoriba-kwin-shortcut.XXXXXX)
export XDG_CURRENT_DESKTOP=KDE KDE_FULL_SESSION=true KDE_SESSION_VERSION=5
pids=
cleanup() {
  for pid in $pids; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
fail() {
  echo "FAILED: $1"
  for log in "$dir"/*/*.log "$dir"/*/*.out; do echo "== $log"; tail -20 "$log"; done
  exit 1
}
wait_for() { # seconds command...
  n=$(($1 * 10)); shift
  while [ "$n" -gt 0 ]; do "$@" && return 0; sleep 0.1; n=$((n - 1)); done
  return 1
}
on_bus() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.ListNames \
    | grep -q "\"$1\""
}

# desktop NAME: KWin and the portals with a home of their own, so that
# kglobalaccel starts with no component of ours.
desktop() {
  d="$dir/$1"
  export HOME="$d/home" XDG_CONFIG_HOME="$d/home/.config" XDG_DATA_HOME="$d/home/.local/share"
  export XDG_STATE_HOME="$d/home/.local/state" XDG_CACHE_HOME="$d/home/.cache" XDG_RUNTIME_DIR="$d/run"
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  # A plain copy: the binary's file capability is refused in a container.
  cp "$kwin" "$d/kwin_wayland"
  printf '#!/bin/sh\nexec sleep 600\n' > "$d/holder.sh" && chmod +x "$d/holder.sh"
  "$d/kwin_wayland" --virtual --socket wayland-shortcut --no-lockscreen "$d/holder.sh" > "$d/kwin.log" 2>&1 &
  desktop_pids=$!
  wait_for 30 test -S "$XDG_RUNTIME_DIR/wayland-shortcut" || fail "$1: KWin did not come up"
  export WAYLAND_DISPLAY=wayland-shortcut
  wait_for 20 on_bus org.kde.kglobalaccel || fail "$1: no kglobalaccel in KWin"
  QT_QPA_PLATFORM=wayland "$portal_kde" > "$d/portal-kde.log" 2>&1 &
  desktop_pids="$desktop_pids $!"
  wait_for 20 on_bus org.freedesktop.impl.portal.desktop.kde || fail "$1: the KDE portal did not start"
  "$portal" > "$d/portal.log" 2>&1 &
  desktop_pids="$desktop_pids $!"
  pids="$pids $desktop_pids"
  wait_for 20 on_bus org.freedesktop.portal.Desktop || fail "$1: the portal did not start"
}
desktop_down() {
  for pid in $desktop_pids; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  wait_for 10 sh -c '! dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.ListNames | grep -q "org.freedesktop.portal.Desktop\|org.kde.kglobalaccel"' \
    || fail "the desktop's names are still taken"
}

press() {
  dbus-send --session --print-reply --dest=org.kde.kglobalaccel /component/nikoriba_shortcuts \
    org.kde.kglobalaccel.Component.invokeShortcut string:summon > /dev/null
}
# run NAME TRIGGER BIND: the driver's session, kept open; its output in NAME.out.
run() {
  out="$d/$1.out"
  "$driver" "$2" "$3" > "$out" 2>&1 &
  driver_pid=$!
  pids="$pids $driver_pid"
  wait_for 15 grep -q '^bound\|^failed' "$out" || fail "$1: no answer"
}
stop() { kill "$driver_pid"; wait "$driver_pid" 2>/dev/null; }

desktop bound
run first CTRL+ALT+k 1
grep -qx 'bound Ctrl+Alt+K' "$out" || fail "first: not bound to Ctrl+Alt+K"
grep -q BindShortcuts "$d/portal-kde.log" && fail "first: BindShortcuts was called"
press || fail "first: kglobalaccel has no such shortcut"
wait_for 5 grep -q '^activated' "$out" || fail "first: the press did not come as Activated"
stop
run second CTRL+ALT+k 0
grep -qx 'bound Ctrl+Alt+K' "$out" || fail "second: the next run did not find the key"
press && wait_for 5 grep -q '^activated' "$out" || fail "second: the press did not come as Activated"
stop
desktop_down

# KWin's own Meta+Ctrl+A: kglobalaccel gives the shortcut no key.
desktop taken
run taken CTRL+LOGO+a 1
grep -qx 'bound ' "$out" || fail "taken: a key was reported for a key KWin has"
stop
desktop_down
echo "ok: bound from CreateSession, found again, pressed; a taken key has none"
