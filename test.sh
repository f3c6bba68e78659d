#!/usr/bin/env bash
# Builds ニコリバ with its tests and benchmarks and runs the tests, then
# builds the fuzz harnesses with clang and gives each a short run.
# Installs what is missing first. Needs no display.
set -euo pipefail
cd "$(dirname "$0")"

tools/ensure-packages.sh ca-certificates g++ make cmake qt6-base-dev libgtest-dev \
  libbenchmark-dev fonts-ipafont-gothic clang libclang-rt-14-dev xvfb xauth xdotool xclip

jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs")

CXX=clang++ cmake -S . -B build-fuzz -DNIKORIBA_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-fuzz -j"$jobs"
(cd build-fuzz && ctest --output-on-failure)
