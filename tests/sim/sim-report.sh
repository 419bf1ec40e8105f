#!/usr/bin/env bash
# sim-report.sh BLIB_SIM BLIB_STAGEC RESOURCES: --report on a two-stage map replaces only its own section
# of the document, lists every stage with all its runs, writes the curve, and prints one JSON line per
# stage and bot.
set -u
sim=$1 stagec=$2 resources=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "sim-report: $*" >&2; exit 1; }
mkdir "$tmp/res" "$tmp/docs"
for f in "$resources"/*; do ln -s "$f" "$tmp/res/"; done
rm "$tmp/res/waypoints.cfg"
printf '[{"stage": 1, "x": 300, "y": 150}, {"stage": 2, "x": 400, "y": 256}]\n' >"$tmp/waypoints.json"
"$stagec" "$tmp/waypoints.json" -o "$tmp/res" || fail "the map does not compile"
cat >"$tmp/docs/levels.md" <<'DOC'
# Levels
Written by hand.

<!-- bot report: written by blib-sim --report -->
a stale table
<!-- end of bot report -->
DOC

"$sim" --report "$tmp/docs/levels.md" --runs 3 --jobs 2 --resources "$tmp/res" >"$tmp/out" 2>"$tmp/err" ||
  fail "exit $?; stderr: $(cat "$tmp/err")"
doc=$(cat "$tmp/docs/levels.md")
grep -q '^Written by hand.$' <<<"$doc" || fail "the hand-written part is gone: $doc"
grep -q 'a stale table' <<<"$doc" && fail "the old section is still there: $doc"
[ "$(grep -c 'bot report: written by' <<<"$doc")" -eq 1 ] || fail "the section is there twice: $doc"
grep -q '12 levels in .* 0 unfinished' <<<"$doc" || fail "no summary of 12 levels: $doc"
for s in 1 2; do grep -q "^| $s | top |" <<<"$doc" || fail "stage $s is not in the table: $doc"; done
grep -q '<polyline' "$tmp/docs/levels-curve.svg" || fail "no curve in levels-curve.svg"
/usr/bin/python3 - "$tmp/out" <<'PY' || exit 1
import json, sys
rows = [json.loads(l) for l in open(sys.argv[1])]
got = sorted((r["stage"], r["bot"], r["runs"]) for r in rows)
want = [(1, "greedy", 3), (1, "random", 3), (2, "greedy", 3), (2, "random", 3)]
if got != want or any(len(r["win_shots"]) != r["wins"] or len(r["win_scores"]) != r["wins"] for r in rows):
    sys.exit("sim-report: JSON lines %s" % rows)
PY
