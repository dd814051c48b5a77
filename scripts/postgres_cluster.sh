#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the store's tests, from Debian's postgresql package.
#   scripts/postgres_cluster.sh start DIR [PORT] creates (if needed) and starts it, then
#                                                prints its connection string; without PORT
#                                                (or with PORT "free") it takes a free
#                                                loopback port
#   scripts/postgres_cluster.sh stop DIR         stops it (the folder stays; remove it)
# It listens on the loopback address only and trusts local connections: for tests, never
# for player data. Writes are not flushed to disk (tests need no power-cut safety);
# DUSTUP_PG_FSYNC=on flushes them, for benchmark figures comparable with a real server;
# DUSTUP_PG_CPUS=6 (a taskset list) keeps the server and every backend it starts on
# those cores, so a benchmark can put the database on the core of the server it measures.
set -euo pipefail

usage() {
  echo "usage: $0 start DIR [PORT|free] | stop DIR" >&2
  exit 2
}

[ $# -ge 2 ] || usage
action=$1
dir=$2

bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
if [ -z "$bin" ] || [ ! -x "$bin/initdb" ]; then
  echo "postgres_cluster: no PostgreSQL server found; install the postgresql package" >&2
  exit 1
fi

# initdb and the server refuse to run as root: then they run as the postgres user.
as_owner=()
if [ "$(id -u)" -eq 0 ]; then
  as_owner=(runuser -u postgres --)
fi
pinned=()
if [ -n "${DUSTUP_PG_CPUS:-}" ]; then
  pinned=(taskset -c "$DUSTUP_PG_CPUS")
fi

# True when something already answers on the loopback port: no use trying it.
port_answers() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# Starts the server on one port; fails (leaving the log) when it cannot.
start_on() {
  # -w waits until the server accepts connections, at most -t seconds.
  "${pinned[@]}" "${as_owner[@]}" "$bin/pg_ctl" -D "$dir" -w -t 30 -l "$dir/server.log" \
    -o "-p $1 -c listen_addresses=127.0.0.1 -k $dir -c fsync=${DUSTUP_PG_FSYNC:-off}" start >/dev/null 2>&1
}

case "$action" in
  start)
    [ $# -le 3 ] || usage
    port=${3:-free}
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    if [ "$(id -u)" -eq 0 ]; then
      chown postgres: "$dir"
      if ! runuser -u postgres -- test -w "$dir"; then
        echo "postgres_cluster: the postgres user cannot reach $dir (a parent folder is closed to it)" >&2
        exit 1
      fi
    fi
    if [ ! -f "$dir/PG_VERSION" ]; then
      "${as_owner[@]}" "$bin/initdb" -D "$dir" -U dustup -A trust -E UTF8 --no-locale \
        >"$dir.initdb.log" 2>&1 || {
        echo "postgres_cluster: initdb failed:" >&2
        cat "$dir.initdb.log" >&2
        exit 1
      }
    fi
    if [ "$port" != free ]; then
      start_on "$port" || {
        echo "postgres_cluster: the server did not start on port $port:" >&2
        tail -n 20 "$dir/server.log" >&2 || true
        exit 1
      }
    else
      # A random port in the range no system hands out on its own; another process may take
      # it between the check and the bind, so a failed start tries the next one.
      started=
      for _ in $(seq 1 20); do
        port=$((20000 + RANDOM % 12000))
        port_answers "$port" && continue
        if start_on "$port"; then
          started=yes
          break
        fi
        grep -q "could not bind\|could not create lock file\|Address already in use" "$dir/server.log" 2>/dev/null || break
      done
      [ -n "$started" ] || {
        echo "postgres_cluster: the server did not start on a free port:" >&2
        tail -n 20 "$dir/server.log" >&2 || true
        exit 1
      }
    fi
    echo "postgresql://dustup@127.0.0.1:$port/postgres"
    ;;
  stop)
    "${as_owner[@]}" "$bin/pg_ctl" -D "$dir" -w -t 30 -m fast stop >/dev/null
    ;;
  *)
    usage
    ;;
esac
