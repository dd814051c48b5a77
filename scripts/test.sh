#!/usr/bin/env bash
# Sets up, builds and runs every test. With --sanitize the same tests run under
# AddressSanitizer and UndefinedBehaviorSanitizer in a build of their own, leaving out the
# slow process-level tests (ctest label "slow"), which the optimised run already takes.
#
# The store's PostgreSQL tests run on DUSTUP_TEST_POSTGRES when it is set; otherwise on a
# throwaway cluster this script starts (and stops) where PostgreSQL is installed. Every
# group of skipped tests is named with its reason at the end. DUSTUP_REQUIRE_POSTGRES=1
# (as CI sets) fails the run when the PostgreSQL tests cannot run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh "$@"
dir=build
label_filter=()
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-sanitize
  label_filter=(-LE slow)
  export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizer/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
fi

postgres_problem=
pg_root=
stop_cluster() {
  if [ -n "$pg_root" ]; then
    bash scripts/postgres_cluster.sh stop "$pg_root/cluster" >/dev/null 2>&1 || true
    rm -rf "$pg_root"
  fi
}
trap stop_cluster EXIT
if [ -z "${DUSTUP_TEST_POSTGRES:-}" ]; then
  pg_root=$(mktemp -d)
  # The cluster may run as the postgres user, who must reach its folder.
  chmod 755 "$pg_root"
  if url=$(bash scripts/postgres_cluster.sh start "$pg_root/cluster" 2>"$pg_root/start.log"); then
    export DUSTUP_TEST_POSTGRES=$url
    echo "test: the store's tests also run on a throwaway PostgreSQL cluster at $url"
  else
    postgres_problem=$(head -n 1 "$pg_root/start.log")
    echo "test: no PostgreSQL cluster ($postgres_problem)" >&2
    if [ "${DUSTUP_REQUIRE_POSTGRES:-}" = 1 ]; then
      cat "$pg_root/start.log" >&2
      echo "test: FAILED: the PostgreSQL tests cannot run" >&2
      exit 1
    fi
  fi
fi

jobs=$(nproc 2>/dev/null || echo 2)
status=0
ctest --test-dir "$dir" --output-on-failure -j "$jobs" "${label_filter[@]}" || status=$?

# The skipped tests, grouped by what they said when they skipped (GoogleTest prints the
# reason on the line after "Skipped").
skipped=$(awk '
  /: Skipped$/ { getline reason; if (reason == "") reason = "(no reason given)"; count[reason]++ }
  END { for (r in count) printf "%d\t%s\n", count[r], r }
' "$dir/Testing/Temporary/LastTest.log" 2>/dev/null | sort -rn || true)
if [ -n "$skipped" ]; then
  echo "test: skipped, by reason:"
  while IFS=$'\t' read -r count reason; do
    echo "  $count test(s): $reason"
  done <<<"$skipped"
fi
if [ ${#label_filter[@]} -gt 0 ]; then
  echo "test: the slow process-level tests (label \"slow\") are left to the optimised run"
fi
if [ "${DUSTUP_REQUIRE_POSTGRES:-}" = 1 ] && grep -q "DUSTUP_TEST_POSTGRES" <<<"$skipped"; then
  echo "test: FAILED: PostgreSQL tests were skipped though CI needs them" >&2
  status=1
fi
exit "$status"
