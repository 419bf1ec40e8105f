#!/usr/bin/env bash
# replay.sh BLIB FIRST_WIN_SCRIPT: stage 1 won from the map (a fresh player's first day, --seed 7) leaves
# replays/stage-1.replay; `blib --replay` plays it back to the same end: its digest matches, and the level's
# dump when the win page opens is the recorded run's. A replay with its shots moved goes another way (exit
# 1), and a cut file is refused (exit 2).
set -u
blib=$1; first_win=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "replay: $*" >&2; exit 1; }
cd "$work"
# The first-win script up to the win page, then the level's dump.
{ sed -n '1,/^until pages.open contains 15 /p' "$first_win"; echo "dump $work/recorded.json"; } >"$work/record.txt"
grep -q '^until pages.open contains 15 ' "$work/record.txt" || fail "the first-win script has no win page line"
"$blib" --headless --clock 1700049600 --seed 7 --data-dir "$work/data" --script "$work/record.txt" >/dev/null 2>&1 ||
  fail "the recorded run failed"
file=$work/data/replays/stage-1.replay
[[ -f $file ]] || fail "the won level left no replay"

printf 'until pages.open contains 15 60\ndump %s\n' "$work/replayed.json" >"$work/end.txt"
"$blib" --replay "$file" --script "$work/end.txt" >"$work/out" 2>"$work/err" ||
  fail "the replay did not end as recorded: $(cat "$work/err")"
grep -q "ended as recorded" "$work/out" || fail "no word of the end: $(cat "$work/out")"
python3 - "$work/recorded.json" "$work/replayed.json" <<'PY' || fail "the replayed level's dump differs from the recorded one"
import json, sys
recorded, replayed = (json.load(open(p))["battle"] for p in sys.argv[1:3])
assert recorded["state"] == "WON", recorded["state"]
if recorded != replayed:
    for k in sorted(set(recorded) | set(replayed)):
        if recorded.get(k) != replayed.get(k): print(f"{k}: {recorded.get(k)} != {replayed.get(k)}", file=sys.stderr)
    sys.exit(1)
PY

# Every shot (each touch after the first, which takes the objective view away) aimed at x = 64, far to the
# left: the level goes another way. Moving one shot is not enough on the first stage, where a shot far to
# the left can by chance end the level with the same board and score.
python3 - "$file" "$work/moved.replay" <<'PY' || fail "could not change the replay"
import sys
lines = open(sys.argv[1]).read().split("\n")
touches = [i for i, line in enumerate(lines) if line.split()[:1] == ["in"] and line.split()[2] in "bme"]
first = lines[touches[0]].split()[1]
for i in touches:
    if lines[i].split()[1] == first:
        continue
    w = lines[i].split()
    w[4] = float.hex(64.0)
    lines[i] = " ".join(w)
open(sys.argv[2], "w").write("\n".join(lines))
PY
cmp -s "$file" "$work/moved.replay" && fail "the moved replay is not changed"
"$blib" --replay "$work/moved.replay" >/dev/null 2>"$work/err"
code=$?
[[ $code == 1 ]] || fail "the moved replay exited $code, not 1"
grep -q "went another way" "$work/err" || fail "no reason for the moved replay: $(cat "$work/err")"

head -n 5 "$file" >"$work/cut.replay"
"$blib" --replay "$work/cut.replay" >/dev/null 2>"$work/err"
code=$?
[[ $code == 2 ]] || fail "the cut replay exited $code, not 2"
exit 0
