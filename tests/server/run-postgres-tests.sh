#!/usr/bin/env bash
# run-postgres-tests.sh TEST_SERVER [GTEST_ARGS...]: starts a PostgreSQL of its own for the run
# (pg-cluster.sh), runs the server tests against it, and stops and removes it at the end. Exits 77 (CTest's
# "skipped") only when PostgreSQL's own programs are not installed (scripts/install-deps installs them), and
# fails then instead when BLIB_REQUIRE_POSTGRES=1 (CI sets it).
set -u
tests=$1; shift
source "$(dirname "$0")/pg-cluster.sh"
if ! pg_cluster_find; then
  echo "run-postgres-tests: SKIPPED: no initdb/pg_ctl (Debian's postgresql package; scripts/install-deps installs it)"
  [[ ${BLIB_REQUIRE_POSTGRES:-} == 1 ]] && exit 1
  exit 77
fi
trap pg_cluster_stop EXIT
# The tests need no durability: fsync off keeps a slow disk out of their time.
PG_EXTRA="-c fsync=off" pg_cluster_start || exit 1
echo "run-postgres-tests: PostgreSQL $("$PG_BINDIR/postgres" --version | awk '{print $3}') on 127.0.0.1:$PG_PORT"
BLIB_TEST_POSTGRES=$PG_BASE "$tests" --gtest_filter='*/postgresql:*ExportAndImport*' "$@"
