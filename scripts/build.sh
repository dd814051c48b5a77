#!/usr/bin/env bash
# Configures and builds into build/ (or build-sanitize/ with --sanitize). Targets named
# after the options are the only ones built (`build.sh dustup`); none builds everything.
set -euo pipefail
cd "$(dirname "$0")/.."

dir=build
flags=()
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-sanitize
  flags=(-DDUSTUP_SANITIZE=ON -DDUSTUP_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug)
  shift
fi
targets=()
for t in "$@"; do targets+=(--target "$t"); done
jobs=$(nproc 2>/dev/null || echo 2)
echo "build: configuring $dir/"
cmake -S . -B "$dir" -G Ninja "${flags[@]}" >/dev/null
echo "build: building ${*:-everything} in $dir/"
cmake --build "$dir" -j "$jobs" "${targets[@]}"
