#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time.
#   scripts/fuzz.sh                  every target, 30 s each
#   scripts/fuzz.sh TARGET [SECONDS] one target (relay_messages, title_data, ...)
#   scripts/fuzz.sh all SECONDS      every target, SECONDS each
# Each target starts from its seed corpus in fuzz/corpus/<target>/ and keeps what it
# learns in the build folder, never in the tree. A crash leaves its input in the build
# folder's artifacts/ and makes the script fail; turn it into a regression test.
# DUSTUP_FUZZ_FLAGS passes more libFuzzer flags, e.g. "-fork=1 -ignore_crashes=1" to go on
# past a known crash; DUSTUP_FUZZ_BUILD_DIR and DUSTUP_FUZZ_JOBS set the build folder and
# the build's parallelism.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${DUSTUP_FUZZ_BUILD_DIR:-$root/build-fuzz}"
jobs="${DUSTUP_FUZZ_JOBS:-6}"
target="${1:-all}"
seconds="${2:-30}"

targets=(relay_messages relay_core chat_core http_api http_request title_content title_data catalog_custom_data health_record
         missions_record settings_file arabic_shaper)

if [ "$target" != "all" ]; then
  found=no
  for t in "${targets[@]}"; do [ "$t" = "$target" ] && found=yes; done
  if [ "$found" = no ]; then
    echo "fuzz: no target \"$target\"; the targets are: ${targets[*]}" >&2
    exit 2
  fi
  targets=("$target")
fi
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
  echo "fuzz: SECONDS must be a whole number of seconds, got \"$seconds\"" >&2
  exit 2
fi

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ is missing; installing it"
  DUSTUP_SETUP_EXTRA="clang" bash "$root/scripts/setup.sh"
fi

echo "fuzz: building ${#targets[@]} target(s) with clang in $build"
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDUSTUP_SANITIZE=ON -DDUSTUP_BUILD_FUZZ=ON -DDUSTUP_BUILD_TESTS=OFF -DDUSTUP_BUILD_BENCH=OFF \
  -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link" -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" >/dev/null
ninja_targets=()
for t in "${targets[@]}"; do ninja_targets+=("fuzz_$t"); done
ninja -C "$build" -j "$jobs" "${ninja_targets[@]}" >/dev/null

status=0
summary=()
for t in "${targets[@]}"; do
  work="$build/fuzz-runs/$t"
  mkdir -p "$work/corpus" "$work/artifacts"
  log="$work/last.log"
  touch "$log.start"
  echo "fuzz: $t for ${seconds}s"
  set +e
  # The settings target writes and syncs a file per input: on a memory file system the
  # sync costs nothing and the target runs a hundred times faster.
  memory_tmp=()
  if [ "$t" = settings_file ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then memory_tmp=(TMPDIR=/dev/shm); fi
  # shellcheck disable=SC2086 # the extra flags are words on purpose
  env "${memory_tmp[@]}" "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -print_final_stats=1 -max_len=8192 \
    -artifact_prefix="$work/artifacts/" ${DUSTUP_FUZZ_FLAGS:-} "$work/corpus" "$root/fuzz/corpus/$t" >"$log" 2>&1
  rc=$?
  set -e
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
  # Forked runs print no final stats; their last progress line has the count.
  [ -n "$runs" ] || runs="$(sed -n 's/^#\([0-9][0-9]*\):.*/\1/p' "$log" | tail -n 1)"
  runs="${runs:-?}"
  found="$(find "$work/artifacts" -type f -newer "$log.start" | wc -l)"
  if [ $rc -eq 0 ] && [ "$found" -eq 0 ]; then
    summary+=("$(printf '%-20s %12s executions  ok' "$t" "$runs")")
  else
    status=1
    crash="$(find "$work/artifacts" -type f -printf '%T@ %f\n' | sort -n | tail -n 1 | cut -d' ' -f2)"
    summary+=("$(printf '%-20s %12s executions  FOUND %s FAULT(S), latest: %s' "$t" "$runs" "$((found > 0 ? found : 1))" \
      "$work/artifacts/$crash")")
    grep -hoE "(runtime error: .*|property broken: .*|ERROR: [A-Za-z]+Sanitizer: [^ ]*)" "$log" | cut -c 1-160 |
      sort -u | head -n 3 | sed 's/^/    /' || true
  fi
done

echo
echo "fuzz: executions per target (${seconds}s each)"
printf '  %s\n' "${summary[@]}"
[ $status -eq 0 ] || echo "fuzz: reproduce one with: $build/fuzz/fuzz_TARGET ARTIFACT" >&2
exit $status
