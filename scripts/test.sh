#!/usr/bin/env bash
# Sets up, builds and runs every test. With --sanitize the same tests run under
# AddressSanitizer and UndefinedBehaviorSanitizer in a build of their own.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh "$@"
dir=build
[ "${1:-}" = "--sanitize" ] && dir=build-sanitize
jobs=$(nproc 2>/dev/null || echo 2)
ctest --test-dir "$dir" --output-on-failure -j "$jobs"
