#!/usr/bin/env bash
# Builds ニコリバ with its tests and benchmarks and runs the tests.
# Installs what is missing first. Needs no display.
set -euo pipefail
cd "$(dirname "$0")"

tools/ensure-packages.sh ca-certificates g++ make cmake qt6-base-dev libgtest-dev \
  libbenchmark-dev fonts-ipafont-gothic

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)"
