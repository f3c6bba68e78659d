#!/bin/sh
# run-on-private-bus.sh CONFIG PROGRAM ARGS...: runs the program on a session
# bus of its own, never the desktop's; status 77 (skipped) without
# dbus-run-session. The bus and what it starts (portals, their GL caches)
# get a home of their own too, removed afterwards.
config=$1
shift
if ! command -v dbus-run-session >/dev/null; then
  echo "skipped: no dbus-run-session (package dbus-daemon)"
  exit 77
fi
home=$(mktemp -d "${TMPDIR:-/tmp}/nikoriba-bus-home.XXXXXX") || exit 1
trap 'rm -rf "$home"' EXIT
HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
  XDG_STATE_HOME=$home/.local/state XDG_CACHE_HOME=$home/.cache \
  dbus-run-session --config-file="$config" -- env NIKORIBA_PRIVATE_BUS=1 "$@"
