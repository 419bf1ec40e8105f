#!/usr/bin/env bash
# with-server.sh SERVER CLOCK BLIB [ARGS...]: runs the game headless in a fresh data folder against a
# fresh blib-server whose clock is CLOCK (coupons "A&B C" and "SPRING" added), and exits with the game's code.
set -u
server=$1; clock=$2; blib=$3; shift 3
work=$(mktemp -d)
pid=
cleanup() { [[ -n $pid ]] && kill "$pid" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
"$server" --db "$work/server.db" coupon add "A&B C" --kind gift --reward 8:100 3:2 >/dev/null || exit 1
"$server" --db "$work/server.db" coupon add SPRING --kind spring --reward 7:2 >/dev/null || exit 1
mkfifo "$work/out"
"$server" --port 0 --db "$work/server.db" --clock "$clock" >"$work/out" 2>/dev/null &
pid=$!
read -r -t 10 line <"$work/out" || { echo "with-server: the server did not start" >&2; exit 1; }
url=${line##* }
mkdir "$work/data"
BLIB_SERVER_URL=$url "$blib" --headless --data-dir "$work/data" --clock "$clock" "$@"
