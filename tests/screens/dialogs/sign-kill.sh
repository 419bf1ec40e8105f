#!/usr/bin/env bash
# sign-kill.sh SERVER CLOCK BLIB SCRIPTS: collects the day's sign-in against a fresh blib-server, kills the
# game (SIGKILL) as soon as the collect is accepted, and checks what the next launch reads.
set -u
server=$1; clock=$2; blib=$3; scripts=$4
work=$(mktemp -d)
spid= gpid=
cleanup() {
  [[ -n $gpid ]] && kill -9 "$gpid" 2>/dev/null
  [[ -n $spid ]] && kill "$spid" 2>/dev/null
  wait 2>/dev/null; rm -rf "$work"
}
trap cleanup EXIT
mkfifo "$work/out"
"$server" --port 0 --db "$work/server.db" --clock "$clock" >"$work/out" 2>/dev/null &
spid=$!
read -r -t 10 line <"$work/out" || { echo "sign-kill: the server did not start" >&2; exit 1; }
url=${line##* }
mkdir "$work/data"
cd "$work" || exit 1
BLIB_SERVER_URL=$url "$blib" --headless --data-dir "$work/data" --clock "$clock" \
  --script "$scripts/sign-collect-then-wait.txt" &
gpid=$!
for _ in $(seq 1 3000); do
  [[ -e $work/collected.json ]] && break
  kill -0 "$gpid" 2>/dev/null || { echo "sign-kill: the game ended before the collect" >&2; exit 1; }
  sleep 0.01
done
[[ -e $work/collected.json ]] || { echo "sign-kill: no collect within 30 s" >&2; exit 1; }
kill -9 "$gpid"; wait "$gpid" 2>/dev/null; gpid=
BLIB_SERVER_URL=$url "$blib" --headless --data-dir "$work/data" --clock "$clock" \
  --script "$scripts/sign-after-kill.txt"
