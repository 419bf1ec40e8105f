#!/usr/bin/env bash
# run-e2e.sh SERVER CLOCK BLIB STEP... [-- ARGS...]: plays the game headless once per script, one launch
# after the other on the same data folder (a player quitting and coming back), against a blib-server whose
# clock is the game's. A STEP is a script file, or "+S": the following launches happen S seconds later
# (device clock and server clock). Every launch gets --clock and ARGS; each must exit 0.
# In the scripts @WORK@ stands for a scratch folder; screenshots with plain names go to the working folder.
# When the launches left @WORK@/user-before.json and @WORK@/user-after.json (dumps), their `user` keys must
# be equal: what one launch stored, the next one reads back.
set -u
server=$1; clock=$2; blib=$3; shift 3
steps=()
while [[ $# -gt 0 && $1 != -- ]]; do steps+=("$1"); shift; done
[[ $# -gt 0 ]] && shift
work=$(mktemp -d)
pid=
stop_server() { [[ -n $pid ]] && kill "$pid" 2>/dev/null; wait 2>/dev/null; pid=; }
trap 'stop_server; rm -rf "$work"' EXIT
url=
start_server() {
  rm -f "$work/out"
  mkfifo "$work/out"
  "$server" --port 0 --db "$work/server.db" --clock "$clock" >"$work/out" 2>/dev/null &
  pid=$!
  local line
  read -r -t 10 line <"$work/out" || { echo "run-e2e: the server did not start" >&2; exit 1; }
  url=${line##* }
}
start_server
mkdir "$work/data"
n=0
for step in "${steps[@]}"; do
  if [[ $step == +* ]]; then
    clock=$((clock + ${step#+}))
    stop_server
    start_server
    continue
  fi
  n=$((n + 1))
  sed "s|@WORK@|$work|g" "$step" > "$work/script$n.txt"
  BLIB_SERVER_URL=$url "$blib" --headless --data-dir "$work/data" --clock "$clock" "$@" \
    --script "$work/script$n.txt"
  code=$?
  if [[ $code -ne 0 ]]; then
    echo "run-e2e: launch $n ($(basename "$step")) exited with $code" >&2
    exit 1
  fi
done
if [[ -f $work/user-before.json || -f $work/user-after.json ]]; then
  /usr/bin/python3 - "$work/user-before.json" "$work/user-after.json" <<'PY' || exit 1
import json, sys
before, after = (json.load(open(path))["user"] for path in sys.argv[1:3])
changed = sorted(k for k in before.keys() | after.keys() if before.get(k) != after.get(k))
for k in changed:
    print(f"run-e2e: user.{k} was {before.get(k)!r}, after the restart {after.get(k)!r}", file=sys.stderr)
sys.exit(1 if changed else 0)
PY
fi
