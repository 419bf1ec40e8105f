#!/usr/bin/env bash
# sim-unfinished.sh BLIB_SIM BLIB_STAGEC RESOURCES FIXTURE: a stage that cannot end makes blib-sim exit 1,
# naming the stage and the seed of every run that did not finish; its JSON still counts them.
set -u
sim=$1 stagec=$2 resources=$3 fixture=$4
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/res"
for f in "$resources"/*; do ln -s "$f" "$tmp/res/"; done
rm "$tmp/res/1.stage"
"$stagec" "$fixture" -o "$tmp/res" || { echo "sim-unfinished: the fixture does not compile" >&2; exit 1; }

out=$("$sim" --stage 1 --runs 2 --seed 41 --bot random --max-seconds 20 --resources "$tmp/res" 2>"$tmp/err")
rc=$?
[ $rc -eq 1 ] || { echo "sim-unfinished: exit $rc, expected 1; stderr:" >&2; cat "$tmp/err" >&2; exit 1; }
for seed in 41 42; do
  grep -q "stage 1, bot random, seed $seed: the level did not finish" "$tmp/err" ||
    { echo "sim-unfinished: seed $seed not named; stderr:" >&2; cat "$tmp/err" >&2; exit 1; }
done
/usr/bin/python3 -c 'import json,sys; r=json.loads(sys.argv[1]); sys.exit(0 if r["unfinished"]==2 else "sim-unfinished: "+sys.argv[1])' "$out"
