#!/usr/bin/env bash
# replay-from-map.sh BLIB FIRST_WIN_SCRIPT ambience|items: stage 1 entered from the map and won (a fresh
# player's first day, --seed 7), then `blib --replay` of the file the level left: it must end as recorded,
# with the level's dump at the win page equal to the recorded one.
#   ambience: the map runs its clouds and animations for several lengths of time before the stage is
#     touched, so that the map draws while the board is being built; none of it may reach the level.
#   items: the Bin Caps are chosen on the stage-entry dialog and paid with the first day's coins (100 at
#     the start, 100 from the sign-in gift; they cost 180), so the level starts with an entry item.
set -u
blib=$1; first_win=$2; mode=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "replay-from-map ($mode): $*" >&2; exit 1; }
cd "$work"

# The first-win script up to the win page with `extra` lines put before the map's first touch (the map
# line) or before "go" on the entry dialog (the go line), then the level's dump.
record() {  # NAME MAP_LINES GO_LINES
  local name=$1 at_map=$2 at_go=$3
  awk -v m="$at_map" -v g="$at_go" '
    /^tap 400 700$/ && !done_m { n = split(m, a, ";"); for (i = 1; i <= n; i++) if (a[i] != "") print a[i]; done_m = 1 }
    /^tap 320 298$/ && !done_g { n = split(g, a, ";"); for (i = 1; i <= n; i++) if (a[i] != "") print a[i]; done_g = 1 }
    { print }
    /^until pages.open contains 15 / { exit }' "$first_win" >"$work/$name.txt"
  echo "dump $work/$name-recorded.json" >>"$work/$name.txt"
  grep -q '^until pages.open contains 15 ' "$work/$name.txt" || fail "the first-win script has no win page line"
  "$blib" --headless --clock 1700049600 --seed 7 --data-dir "$work/$name" --script "$work/$name.txt" \
    >"$work/$name.out" 2>&1 || fail "$name: the recorded run failed: $(tail -3 "$work/$name.out")"
  [[ -f $work/$name/replays/stage-1.replay ]] || fail "$name: the won level left no replay"
}

replayed_as_recorded() {  # NAME
  local name=$1
  printf 'until pages.open contains 15 60\ndump %s\n' "$work/$name-replayed.json" >"$work/end.txt"
  "$blib" --replay "$work/$name/replays/stage-1.replay" --script "$work/end.txt" >"$work/out" 2>"$work/err" ||
    fail "$name: the replay did not end as recorded: $(cat "$work/err")"
  grep -q "ended as recorded" "$work/out" || fail "$name: no word of the end: $(cat "$work/out")"
  python3 - "$work/$name-recorded.json" "$work/$name-replayed.json" <<'PY' || fail "$name: the replayed level's dump differs"
import json, sys
recorded, replayed = (json.load(open(p))["battle"] for p in sys.argv[1:3])
assert recorded["state"] == "WON", recorded["state"]
if recorded != replayed:
    for k in sorted(set(recorded) | set(replayed)):
        if recorded.get(k) != replayed.get(k): print(f"{k}: {recorded.get(k)} != {replayed.get(k)}", file=sys.stderr)
    sys.exit(1)
PY
}

case $mode in
  ambience)
    # Map waits of a moment, a few seconds and 17 s. With --seed 7 the map's first clouds spawn about
    # 17 s in: while the map drew them from the level's random stream, waits of 16.8 to 17.2 s put that
    # spawn into the board's first frames and the replay went another way.
    for w in 0.7 4.6 17.0; do
      record "map-$w" "wait $w" ""
      replayed_as_recorded "map-$w"
    done
    ;;
  items)
    # The third slot of the entry dialog (Bin Caps, for bigger bin scores), chosen before "go": 200 - 180
    # coins afterwards.
    record items "" "tap 470 448;wait 0.5"
    python3 - "$work/items-recorded.json" <<'PY' || fail "the level did not start with the bought item"
import json, sys
d = json.load(open(sys.argv[1]))
assert d["user"]["Coin"] == 20, f"coins {d['user']['Coin']}, not 20: the item was not bought"
PY
    grep -q '^items ' "$work/items/replays/stage-1.replay" || fail "the replay holds no entry items"
    replayed_as_recorded items
    # Without its items line the same inputs must not end the same way: the item is in play.
    grep -v '^items ' "$work/items/replays/stage-1.replay" >"$work/no-items.replay"
    "$blib" --replay "$work/no-items.replay" >/dev/null 2>"$work/err"
    code=$?
    [[ $code == 1 ]] || fail "the replay without its items exited $code, not 1: $(cat "$work/err")"
    ;;
  *) fail "mode is ambience or items" ;;
esac
exit 0
