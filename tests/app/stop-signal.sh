#!/usr/bin/env bash
# stop-signal.sh BLIB SIGNAL: the game stops cleanly on SIGINT/SIGTERM: exit 0, shutdown hooks run (the
# save store is closed, which folds its write-ahead log back into save.db).
set -u
blib=$1; sig=$2
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
"$blib" --headless --data-dir "$data" --frames 100000000 2>/dev/null &
pid=$!
for _ in $(seq 50); do [[ -f "$data/save.db-wal" ]] && break; sleep 0.1; done
[[ -f "$data/save.db-wal" ]] || { echo "the game did not start" >&2; exit 1; }
kill -"$sig" $pid
wait $pid
code=$?
[[ $code -eq 0 ]] || { echo "exit code $code" >&2; exit 1; }
[[ ! -f "$data/save.db-wal" ]] || { echo "the save store was not closed" >&2; exit 1; }
[[ -s "$data/save.db" ]] || { echo "save.db is empty" >&2; exit 1; }
