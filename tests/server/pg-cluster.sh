# Sourced by bash scripts: a PostgreSQL cluster of their own for one run. pg_cluster_start makes one with
# initdb in a scratch folder (trust logins for the superuser "blib", loopback only), starts it on a free
# loopback port (and a socket in that folder) and sets PG_BASE=postgresql://blib@127.0.0.1:PORT and
# PG_BINDIR; pg_cluster_stop stops it and removes the folder. PostgreSQL refuses to run as root: as root,
# the cluster runs as the user "nobody". pg_cluster_find returns 1 when PostgreSQL is not installed.

pg_cluster_find() {
  PG_BINDIR=
  local d
  for d in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
    [[ -x $d/initdb && -x $d/pg_ctl ]] && { PG_BINDIR=$d; return 0; }
  done
  if command -v initdb >/dev/null && command -v pg_ctl >/dev/null; then
    PG_BINDIR=$(dirname "$(command -v initdb)")
    return 0
  fi
  return 1
}

pg_cluster_start() {
  pg_cluster_find || { echo "pg-cluster: no initdb/pg_ctl" >&2; return 1; }
  PG_AS=()
  [[ $(id -u) -eq 0 ]] && PG_AS=(runuser -u nobody --)
  PG_WORK=$(mktemp -d /tmp/blib-pg-XXXXXX)
  chmod 755 "$PG_WORK"
  [[ ${#PG_AS[@]} -gt 0 ]] && chown nobody "$PG_WORK"
  if ! "${PG_AS[@]}" "$PG_BINDIR/initdb" -D "$PG_WORK/data" -U blib --auth=trust -E UTF8 --no-sync \
      >"$PG_WORK/initdb.log" 2>&1; then
    echo "pg-cluster: initdb failed:" >&2; cat "$PG_WORK/initdb.log" >&2; return 1
  fi
  # A few tries at random ports, since another run may take the one picked.
  local try p
  for try in 1 2 3 4 5 6 7 8; do
    p=$((20000 + RANDOM % 40000))
    if "${PG_AS[@]}" "$PG_BINDIR/pg_ctl" -D "$PG_WORK/data" -l "$PG_WORK/server.log" -w -t 60 \
        -o "-p $p -k $PG_WORK -c listen_addresses=127.0.0.1 -c max_connections=300 ${PG_EXTRA:-}" \
        start >/dev/null 2>&1; then
      PG_PORT=$p
      PG_BASE=postgresql://blib@127.0.0.1:$p
      return 0
    fi
  done
  echo "pg-cluster: PostgreSQL did not start:" >&2; cat "$PG_WORK/server.log" >&2
  return 1
}

pg_cluster_stop() {
  [[ -n ${PG_WORK:-} ]] || return 0
  "${PG_AS[@]}" "$PG_BINDIR/pg_ctl" -D "$PG_WORK/data" -m immediate stop >/dev/null 2>&1
  rm -rf "$PG_WORK"
  PG_WORK=
}

# Runs SQL on database $1 of the cluster; prints the rows unaligned.
pg_cluster_sql() {
  "$PG_BINDIR/psql" -h 127.0.0.1 -p "$PG_PORT" -U blib -d "$1" -XAtq -c "$2"
}
