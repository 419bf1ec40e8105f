#!/usr/bin/env bash
# same-dump.sh BLIB NAME: plays the scripted level NAME of dump-hashes.txt twice with its stage and seed; the
# hash of the level's dump (frame number and the whole battle key) must be the same in both runs and equal
# to the one stored there. With --print first, prints the hash of one run instead of checking it.
# A level whose play needs something in the save first (coins for an item, say) has a script
# scripts/stock-NAME.txt, played from the start page into the same data folder before the level, at a fixed
# device clock, the way a player would come by it.
set -u
print=0
if [[ ${1:-} == --print ]]; then print=1; shift; fi
blib=$1
name=$2
here=$(cd "$(dirname "$0")" && pwd)
read -r _ level seed expected < <(grep -E "^$name " "$here/dump-hashes.txt")
if [[ -z ${expected:-} ]]; then
  echo "same-dump: no line for $name in $here/dump-hashes.txt" >&2
  exit 2
fi
script=$here/scripts/level-$name.txt
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
runs=2
[[ $print == 1 ]] && runs=1
for run in $(seq $runs); do
  mkdir -p "$work/data$run"
  sed "s|@DUMP@|$work/dump$run.json|" "$script" > "$work/script$run.txt"
  if [[ -f $here/scripts/stock-$name.txt ]] &&
      ! "$blib" --headless --data-dir "$work/data$run" --clock 1700049600 --seed "$seed" \
          --script "$here/scripts/stock-$name.txt" > /dev/null; then
    echo "same-dump: run $run could not stock the save (scripts/stock-$name.txt)" >&2
    exit 1
  fi
  if ! "$blib" --headless --data-dir "$work/data$run" --seed "$seed" --level "$level" --script "$work/script$run.txt" \
      > /dev/null; then
    echo "same-dump: run $run failed" >&2
    exit 1
  fi
done
/usr/bin/python3 - "$print" "$expected" "$work"/dump*.json <<'PY'
import json, sys
import hashlib
def digest(path):
    d = json.load(open(path))
    if d["battle"] is None:
        sys.exit("same-dump: no level in " + path)
    return hashlib.sha256(json.dumps([d["frame"], d["battle"]], sort_keys=True).encode()).hexdigest()
printing, expected = sys.argv[1] == "1", sys.argv[2]
hashes = [digest(f) for f in sys.argv[3:]]
if printing:
    print(hashes[0])
    sys.exit(0)
print("same-dump:", *hashes)
if len(set(hashes)) != 1:
    sys.exit("same-dump: the two runs differ")
if hashes[0] != expected:
    sys.exit("same-dump: the dump's hash is " + hashes[0] + ", dump-hashes.txt expects " + expected)
PY
