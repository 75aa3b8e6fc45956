#!/usr/bin/env bash
# A PostgreSQL server of the tests' own: `start DIR` makes a cluster in DIR (as an unprivileged user
# when run as root, which the server refuses), listens only on a Unix socket in DIR and prints the
# connection string; `stop DIR` stops it. Nothing else on the machine is touched.
set -euo pipefail
PG_BIN=${PG_BIN:-$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)}
PORT=${CORVANE_TEST_PG_PORT:-54329}
action=${1:?usage: test-postgres.sh start|stop DIR}
dir=${2:?usage: test-postgres.sh start|stop DIR}

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

case "$action" in
start)
  mkdir -p "$dir"
  [ "$(id -u)" -eq 0 ] && chown postgres: "$dir"
  as_owner "$PG_BIN/initdb" -D "$dir/data" -A trust -E UTF8 --locale=C.UTF-8 -U postgres >"$dir/initdb.log" 2>&1 \
    || { cat "$dir/initdb.log" >&2; exit 1; }
  as_owner "$PG_BIN/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
    -o "-k $dir -c listen_addresses= -p $PORT -c fsync=off" start >/dev/null \
    || { cat "$dir/server.log" >&2; exit 1; }
  echo "host=$dir port=$PORT user=postgres dbname=postgres"
  ;;
stop)
  [ -d "$dir/data" ] && as_owner "$PG_BIN/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null || true
  ;;
startonly)   # the cluster made by start, stopped since
  as_owner "$PG_BIN/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
    -o "-k $dir -c listen_addresses= -p $PORT -c fsync=off" start >/dev/null
  ;;
*)
  echo "usage: test-postgres.sh start|stop|startonly DIR" >&2
  exit 2
  ;;
esac
