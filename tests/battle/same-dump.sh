#!/usr/bin/env bash
# same-dump.sh BLIB SCRIPT: plays the scripted level twice with one seed; the level's dumps must be equal.
set -u
blib=$1
script=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for run in 1 2; do
  mkdir -p "$work/data$run"
  sed "s|@DUMP@|$work/dump$run.json|" "$script" > "$work/script$run.txt"
  if ! "$blib" --headless --data-dir "$work/data$run" --seed 11 --level 1 --script "$work/script$run.txt" > /dev/null; then
    echo "same-dump: run $run failed" >&2
    exit 1
  fi
done
/usr/bin/python3 - "$work/dump1.json" "$work/dump2.json" <<'PY'
import json, sys
a, b = (json.load(open(f)) for f in sys.argv[1:3])
if a["battle"] is None or a["battle"] != b["battle"] or a["frame"] != b["frame"]:
    sys.exit("same-dump: the two runs differ")
PY
