#!/usr/bin/env bash
# Validates a desktop entry with desktop-file-validate, knowing one key that
# Debian 12's validator (0.26) predates: SingleMainWindow, from version 1.5
# of the desktop entry format, which GNOME and KDE read to offer no "New
# Window" for a program that keeps one window. Any other message fails.
set -euo pipefail
entry=$1
out=$(desktop-file-validate "$entry" 2>&1 || true)
rest=$(grep -v 'file contains key "SingleMainWindow" in group "Desktop Entry", but keys extending the format should start with "X-"' <<<"$out" || true)
if [[ -n "$rest" ]]; then
  echo "$rest" >&2
  exit 1
fi
grep -q '^SingleMainWindow=true$' "$entry" || { echo "$entry: SingleMainWindow=true is missing" >&2; exit 1; }
