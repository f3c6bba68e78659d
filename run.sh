#!/usr/bin/env bash
# Builds ニコリバ (Release) and starts it. Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")"

tools/ensure-packages.sh ca-certificates g++ make cmake qt6-base-dev libicu-dev libxtst-dev qt6-wayland wl-clipboard \
  qt6-translations-l10n fonts-ipafont-gothic fonts-noto-cjk xdg-utils

cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release \
  -DNIKORIBA_BUILD_TESTS=OFF -DNIKORIBA_BUILD_BENCH=OFF
cmake --build build-release -j"$(nproc)" --target nikoriba

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  cat >&2 <<'MSG'
No display found (neither DISPLAY nor WAYLAND_DISPLAY is set).
Run it from a desktop session, or on a virtual display:
  apt-get install -y xvfb
  Xvfb :99 -screen 0 1024x768x24 & DISPLAY=:99 ./run.sh
MSG
  exit 1
fi
exec build-release/app/nikoriba
