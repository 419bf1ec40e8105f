#!/usr/bin/env bash
# same-dump.sh BLIB SCRIPT: plays the scripted level twice with one seed; the hashes of the level's dumps
# (frame number and the whole battle key) must be equal.
set -u
blib=$1
script=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for run in 1 2; do
  mkdir -p "$work/data$run"
  sed "s|@DUMP@|$work/dump$run.json|" "$script" > "$work/script$run.txt"
  if ! "$blib" --headless --data-dir "$work/data$run" --seed ${SEED:-11} --level 1 --script "$work/script$run.txt" > /dev/null; then
    echo "same-dump: run $run failed" >&2
    exit 1
  fi
done
/usr/bin/python3 - "$work/dump1.json" "$work/dump2.json" <<'PY'
import json, sys
import hashlib
def digest(path):
    d = json.load(open(path))
    if d["battle"] is None:
        sys.exit("same-dump: no level in " + path)
    return hashlib.sha256(json.dumps([d["frame"], d["battle"]], sort_keys=True).encode()).hexdigest()
a, b = (digest(f) for f in sys.argv[1:3])
print("same-dump:", a, b)
if a != b:
    sys.exit("same-dump: the two runs differ")
PY
