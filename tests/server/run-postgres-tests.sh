#!/usr/bin/env bash
# run-postgres-tests.sh TEST_SERVER [GTEST_ARGS...]: starts a PostgreSQL of its own for the run (initdb into a
# scratch folder, listening on a free loopback port and a socket in that folder, trust logins for the
# superuser "blib" on loopback only), runs the server tests against it, and stops and removes it at the end.
# PostgreSQL refuses to run as root: as root, the cluster runs as the user "nobody". Exits 77 (CTest's
# "skipped") only when PostgreSQL's own programs are not installed (scripts/install-deps installs them), and
# fails then instead when BLIB_REQUIRE_POSTGRES=1 (CI sets it).
set -u
tests=$1; shift
bindir=
for d in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
  [[ -x $d/initdb && -x $d/pg_ctl ]] && { bindir=$d; break; }
done
if [[ -z $bindir ]] && command -v initdb >/dev/null && command -v pg_ctl >/dev/null; then
  bindir=$(dirname "$(command -v initdb)")
fi
if [[ -z $bindir ]]; then
  echo "run-postgres-tests: SKIPPED: no initdb/pg_ctl (Debian's postgresql package; scripts/install-deps installs it)"
  [[ ${BLIB_REQUIRE_POSTGRES:-} == 1 ]] && exit 1
  exit 77
fi

as=()
if [[ $(id -u) -eq 0 ]]; then as=(runuser -u nobody --); fi
work=$(mktemp -d /tmp/blib-pg-XXXXXX)
chmod 755 "$work"
[[ ${#as[@]} -gt 0 ]] && chown nobody "$work"
data=$work/data
stop() {
  "${as[@]}" "$bindir/pg_ctl" -D "$data" -m immediate stop >/dev/null 2>&1
  rm -rf "$work"
}
trap stop EXIT

if ! "${as[@]}" "$bindir/initdb" -D "$data" -U blib --auth=trust -E UTF8 --no-sync >"$work/initdb.log" 2>&1; then
  echo "run-postgres-tests: initdb failed:" >&2; cat "$work/initdb.log" >&2; exit 1
fi
# A free port: a few tries at random ones, since another run may take the one we picked.
port=
for try in 1 2 3 4 5 6 7 8; do
  p=$((20000 + RANDOM % 40000))
  if "${as[@]}" "$bindir/pg_ctl" -D "$data" -l "$work/server.log" -w -t 60 \
      -o "-p $p -k $work -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=300" start >/dev/null 2>&1; then
    port=$p; break
  fi
done
if [[ -z $port ]]; then
  echo "run-postgres-tests: PostgreSQL did not start:" >&2; cat "$work/server.log" >&2; exit 1
fi
echo "run-postgres-tests: PostgreSQL $("$bindir/postgres" --version | awk '{print $3}') on 127.0.0.1:$port"
BLIB_TEST_POSTGRES=postgresql://blib@127.0.0.1:$port \
  "$tests" --gtest_filter='*/postgresql:*ExportAndImport*' "$@"
