#!/usr/bin/env bash
# compare.sh BUILD_DIR [SECONDS]: the server under load on this machine's loopback, three instances on one
# PostgreSQL (a throwaway cluster, tests/server/pg-cluster.sh) beside one instance on SQLite.
#  1. SECONDS (default 30) of /now and of /verify_coupon at once, 48 clients each (every redemption for a
#     device of its own), against the three PostgreSQL instances, then against the SQLite one.
#  2. 200 concurrent redemptions of a single-use code spread over the three instances, then of a 5-use code.
#  3. Redemptions from 48 clients over the three for 10 s, one instance SIGKILLed after 4 s; then the
#     accepted replies against the redemptions in the database.
# Prints the blib-server-load JSON lines and the counts. Not a test: the numbers depend on the machine.
set -u
build=$(cd "$1" && pwd); secs=${2:-30}
source "$(dirname "$0")/../../tests/server/pg-cluster.sh"
server=$build/blib-server
load=$build/blib-server-load
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  pg_cluster_stop
  [[ -n ${KEEP:-} ]] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT

# start_server DB NAME: starts an instance, logging to $work/NAME.log; sets $port and $pid.
start_server() {
  "$server" --port 0 --db "$1" >"$work/$2.out" 2>"$work/$2.log" &
  pid=$!
  pids+=("$pid")
  for _ in $(seq 100); do
    [[ -s $work/$2.out ]] && break
    sleep 0.1
  done
  port=$(sed -n 's/.*:\([0-9]*\)$/\1/p' "$work/$2.out")
  [[ -n $port ]] || { echo "compare: $2 did not start" >&2; cat "$work/$2.log" >&2; exit 1; }
}

# both_loads PORTS TAG: /now and /verify_coupon at once.
both_loads() {
  "$load" --ports "$1" --seconds "$secs" --clients 48 --path /now >"$work/now.json" &
  local a=$!
  "$load" --ports "$1" --seconds "$secs" --clients 48 --coupon LOAD --tag "$2" >"$work/verify.json" &
  local b=$!
  wait "$a" "$b"
  cat "$work/now.json" "$work/verify.json"
}

pg_cluster_start || exit 1
pg_cluster_sql postgres "CREATE DATABASE load" || exit 1
pg=$PG_BASE/load${PG_URL_QUERY:-}
"$server" --db "$pg" coupon add LOAD --kind load --uses 1000000000 --reward 8:1 || exit 1
"$server" --db "$work/load.db" coupon add LOAD --kind load --uses 1000000000 --reward 8:1 || exit 1

ports=()
pgpids=()
for i in 1 2 3; do
  start_server "$pg" "pg$i"
  ports+=("$port")
  pgpids+=("$pid")
done
start_server "$work/load.db" sqlite
sqlite_port=$port
list=$(IFS=,; echo "${ports[*]}")

if [[ -z ${SKIP_LOAD:-} ]]; then
echo "== $secs s of /now and /verify_coupon at once, 48 clients each"
echo "-- three instances on one PostgreSQL ($(nproc) cores shared with the load client)"
both_loads "$list" pg
echo "-- one instance on SQLite"
both_loads "$sqlite_port" sqlite
fi

echo "== 200 concurrent redemptions spread over the three instances"
"$server" --db "$pg" coupon add ONCE --kind once --reward 8:1 >/dev/null
"$server" --db "$pg" coupon add FIVE --kind five --uses 5 --reward 8:1 >/dev/null
for code in ONCE FIVE; do
  seq 0 199 | xargs -P 200 -I{} sh -c \
    'set -- '"${ports[*]}"'; n={}; eval p=\${$((n % 3 + 1))}; curl -sS "http://127.0.0.1:$p/verify_coupon?devId=race$n&vcode='"$code"'"; echo' 2>&1 \
    >"$work/race-$code.txt"
  # Replies of concurrent requests may share a line: count the replies, not the lines.
  echo "$code: accepted $(grep -o '"state":0' "$work/race-$code.txt" | wc -l), used up $(grep -o '"state":1}' "$work/race-$code.txt" | wc -l), other $(grep -o '"state":[2-9]' "$work/race-$code.txt" | wc -l), failed $(grep -c 'curl:' "$work/race-$code.txt")"
  echo "  in the database: $(pg_cluster_sql load "SELECT count(*) FROM redemption WHERE code = '$code'::bytea") redemptions, $(pg_cluster_sql load "SELECT uses_left FROM coupon WHERE code = '$code'::bytea") uses left"
done

echo "== redemptions for 10 s from 48 clients, instance 2 (pid ${pgpids[1]}) SIGKILLed after 4 s"
"$server" --db "$pg" coupon add KILL --kind kill --uses 1000000000 --reward 8:1 >/dev/null
"$load" --ports "$list" --seconds 10 --clients 48 --coupon KILL --tag kill --accepted "$work/accepted.txt" &
loader=$!
sleep 4
kill -KILL "${pgpids[1]}"
wait "$loader"
sort "$work/accepted.txt" >"$work/accepted.sorted"
pg_cluster_sql load "SELECT convert_from(dev_id, 'UTF8') FROM redemption WHERE code = 'KILL'::bytea" | sort >"$work/stored.sorted"
echo "accepted replies: $(wc -l <"$work/accepted.sorted")"
echo "redemptions in the database: $(wc -l <"$work/stored.sorted"), uses spent: $(pg_cluster_sql load "SELECT uses - uses_left FROM coupon WHERE code = 'KILL'::bytea")"
echo "accepted but not in the database (lost): $(comm -23 "$work/accepted.sorted" "$work/stored.sorted" | wc -l)"
echo "in the database without an accepted reply (in flight at the kill): $(comm -13 "$work/accepted.sorted" "$work/stored.sorted" | wc -l)"
echo "devices redeemed twice: $(uniq -d "$work/stored.sorted" | wc -l)"
