#!/usr/bin/env bash
# Fails when a C++ file of the project differs from what clang-format makes
# of it under .clang-format. Prints the places.
set -euo pipefail
cd "$(dirname "$0")/.."

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
  mapfile -t files < <(find app bench core tests ui -name '*.cpp' -o -name '*.h')
fi
clang-format --dry-run -Werror "${files[@]}"
