#!/bin/sh
# run-on-private-bus.sh CONFIG PROGRAM ARGS...: runs the program on a session
# bus of its own, never the desktop's; status 77 (skipped) without
# dbus-run-session.
config=$1
shift
if ! command -v dbus-run-session >/dev/null; then
  echo "skipped: no dbus-run-session (package dbus-daemon)"
  exit 77
fi
exec dbus-run-session --config-file="$config" -- env NIKORIBA_PRIVATE_BUS=1 "$@"
