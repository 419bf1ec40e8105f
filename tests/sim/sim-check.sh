#!/usr/bin/env bash
# sim-check.sh BLIB_SIM: two plays of stage 1 with one seed print the same JSON with every key, and bad
# arguments exit 2.
set -u
sim=$1
a=$("$sim" --stage 1 --runs 3 --seed 7) || { echo "sim-check: run 1 failed" >&2; exit 1; }
b=$("$sim" --stage 1 --runs 3 --seed 7) || { echo "sim-check: run 2 failed" >&2; exit 1; }
[ "$a" = "$b" ] || { echo "sim-check: one seed, two results:"$'\n'"$a"$'\n'"$b" >&2; exit 1; }
/usr/bin/python3 - "$a" <<'PY' || exit 1
import json, sys
r = json.loads(sys.argv[1])
for key in ("stage", "runs", "wins", "win_rate", "mean_score", "stars", "mean_shots"):
    if key not in r:
        sys.exit("sim-check: no " + key + " in " + sys.argv[1])
if r["stage"] != 1 or r["runs"] != 3 or sum(r["stars"]) != 3 or len(r["stars"]) != 4:
    sys.exit("sim-check: wrong counts in " + sys.argv[1])
if not 0 <= r["wins"] <= 3 or abs(r["win_rate"] - r["wins"] / 3) > 1e-9 or r["mean_shots"] <= 0:
    sys.exit("sim-check: inconsistent " + sys.argv[1])
PY
for bad in "--runs 2" "--stage 1 --bot nobody" "--stage x" "--stage 1 --runs 0" "--stage 1 --color red"; do
  # shellcheck disable=SC2086
  "$sim" $bad > /dev/null 2>&1
  rc=$?
  [ $rc -eq 2 ] || { echo "sim-check: '$bad' exited $rc, not 2" >&2; exit 1; }
done
"$sim" --stage 999 --runs 1 --seed 1 > /dev/null 2>&1
[ $? -eq 1 ] || { echo "sim-check: an unknown stage must exit 1" >&2; exit 1; }
echo "sim-check: $a"
