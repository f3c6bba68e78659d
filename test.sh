#!/usr/bin/env bash
# Checks the format, builds ニコリバ with its tests and benchmarks (any
# warning in the project's own code fails the build) and runs the tests;
# runs them once more built with AddressSanitizer and UBSan; then builds the
# fuzz harnesses with clang and gives each a short run; last, builds the
# Debian package and validates it. Fails when anything under $HOME appeared,
# changed or went meanwhile (the checkout aside).
# Installs what is missing first. Needs no display.
set -euo pipefail
cd "$(dirname "$0")"

tools/ensure-packages.sh ca-certificates g++ make cmake qt6-base-dev libicu-dev libgtest-dev \
  libbenchmark-dev fonts-ipafont-gothic clang libclang-rt-14-dev clang-format xvfb xauth xdotool xclip \
  libxtst-dev xterm lxterminal openbox xfwm4 metacity x11-utils dbus-daemon \
  sway xwayland wl-clipboard wtype zenity qt6-wayland \
  kwin-wayland xdg-desktop-portal xdg-desktop-portal-kde qtwayland5 konsole \
  gnome-shell gnome-settings-daemon-common libglib2.0-bin xdg-desktop-portal-gnome at-spi2-core python3 python3-pyatspi gir1.2-atspi-2.0 gir1.2-gtk-3.0 foot \
  fcitx5 fcitx5-modules fcitx5-skk anthy libskk-utils \
  mozc-server emacs-mozc-bin lintian

jobs=$(nproc)

# The user's home as the run finds it; checked after the last step.
tools/home-guard.sh snapshot .home-before-test

# The format: Debian 12's clang-format, as .clang-format describes it.
tools/check-format.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIKORIBA_WERROR=ON
cmake --build build -j"$jobs"
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs")

# The same tests, the real program's clipboard keeper included, under the
# sanitizers, leaks included (but D-Bus's own, which it never frees).
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIKORIBA_WERROR=ON \
  -DNIKORIBA_SANITIZE=ON -DNIKORIBA_BUILD_BENCH=OFF
cmake --build build-sanitize -j"$jobs"
(cd build-sanitize && QT_QPA_PLATFORM=offscreen \
  ASAN_OPTIONS=abort_on_error=1 LSAN_OPTIONS=suppressions="$PWD/../tools/lsan.supp" \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --output-on-failure -j"$jobs")

CXX=clang++ cmake -S . -B build-fuzz -DNIKORIBA_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-fuzz -j"$jobs"
(cd build-fuzz && ctest --output-on-failure)

# The Debian package, built and its desktop and AppStream entries validated
# as installed, so that a change the validators refuse shows here.
./package.sh

tools/home-guard.sh check .home-before-test
