#!/usr/bin/env bash
# embedded-server.sh BLIB SCRIPTS: with no server_url and no BLIB_SERVER_URL the game runs its own
# blib-server (its database in the data folder) and ends it with the game: after a normal end, and after
# the game is killed.
set -u
blib=$1; scripts=$2
work=$(mktemp -d)
gpid=
cleanup() {
  [[ -n $gpid ]] && kill -9 "$gpid" 2>/dev/null
  pkill -f -- "--db $work/" 2>/dev/null
  wait 2>/dev/null; rm -rf "$work"
}
trap cleanup EXIT
unset BLIB_SERVER_URL
fail() { echo "embedded-server: $*" >&2; exit 1; }
# No child of this run is left: none names this run's data folder.
gone() {
  for _ in $(seq 1 100); do
    pgrep -f -- "--db $work/$1/server.db" >/dev/null || return 0
    sleep 0.05
  done
  return 1
}

mkdir "$work/a" "$work/b"
cd "$work" || exit 1
"$blib" --headless --data-dir "$work/a" --clock 1700049600 --script "$scripts/embedded-collect.txt" ||
  fail "collect against the embedded server failed"
[[ -s $work/a/server.db ]] || fail "the server's database is not in the data folder"
gone a || fail "the server outlived the game"

"$blib" --headless --data-dir "$work/b" --script "$scripts/embedded-wait.txt" &
gpid=$!
for _ in $(seq 1 1000); do
  [[ -s $work/waiting.json ]] && break
  sleep 0.02
done
pgrep -f -- "--db $work/b/server.db" >/dev/null || fail "no server beside the running game"
kill -9 "$gpid"; wait "$gpid" 2>/dev/null; gpid=
gone b || fail "the server outlived the killed game"
