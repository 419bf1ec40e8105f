#!/usr/bin/env bash
# save-transfer.sh BLIB FIRST_WIN_SCRIPT: a player's save taken out of the game and put back. A played
# save (the first day's gift and stage 1 won) is exported; files the import must refuse change nothing (not
# the save, not its backups) and exit 1 with the reason; then the data folder is deleted, the export
# imported, and the next launch's dump of the player's data equals the one before the export.
set -u
blib=$1; first_win=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "save-transfer: $*" >&2; exit 1; }
clock=1700049600
data=$work/data
cd "$work"
launch() { "$blib" --headless --clock "$clock" --seed 7 --data-dir "$data" "$@"; }
dump_user() {
  printf 'until scene.running == start 3\ndump %s\n' "$1" >"$work/dump.txt"
  launch --script "$work/dump.txt" 2>/dev/null || fail "the launch that dumps $1 failed"
}
sed "s|@WORK@|$work|g" "$first_win" >"$work/first-win.txt"
launch --script "$work/first-win.txt" >/dev/null 2>&1 || fail "the played run failed"
dump_user "$work/before.json"
[[ -f $data/backups/save.1.db ]] || fail "the launch made no backup of save.db"

"$blib" --data-dir "$work/empty" --export-save "$work/none.json" 2>"$work/err" && fail "an export of no save succeeded"
grep -q "no save" "$work/err" || fail "no reason for the empty export: $(cat "$work/err")"
"$blib" --data-dir "$data" --export-save "$work/save.json" >/dev/null || fail "the export failed"

# Refused files: the save folder must stay byte for byte as it is.
state() { (cd "$data" && find . -type f -print0 | sort -z | xargs -0 sha1sum); }
before=$(state)
printf 'not a save\n' >"$work/text.json"
sed 's/"version":\t1/"version":\t7/' "$work/save.json" >"$work/newer.json"
# One byte of the first record's value changed.
awk '/"records"/ { inside = 1; print; next }
     inside && !done && /:/ { sub(/:\t"./, ":\t\"" (index($0, ":\t\"A") ? "B" : "A")); done = 1 } { print }' \
  "$work/save.json" >"$work/changed.json"
cmp -s "$work/save.json" "$work/changed.json" && fail "the changed file is not changed"
for bad in text:"not a blib save export" newer:"version 7" changed:"do not match its digest" missing:"not a file"; do
  name=${bad%%:*}; reason=${bad#*:}
  "$blib" --data-dir "$data" --import-save "$work/$name.json" >/dev/null 2>"$work/err"
  code=$?
  [[ $code == 1 ]] || fail "$name.json: exit $code, not 1"
  grep -qF "$reason" "$work/err" || fail "$name.json: no reason \"$reason\" in: $(cat "$work/err")"
  [[ $(state) == "$before" ]] || fail "$name.json: the refused import changed the data folder"
done

rm -rf "$data"
"$blib" --data-dir "$data" --import-save "$work/save.json" >/dev/null || fail "the import failed"
dump_user "$work/after.json"
python3 - "$work/before.json" "$work/after.json" <<'PY' || fail "the imported save is not the exported one"
import json, sys
before, after = (json.load(open(p))["user"] for p in sys.argv[1:3])
if before != after:
    for k in sorted(set(before) | set(after)):
        if before.get(k) != after.get(k): print(f"{k}: {before.get(k)} != {after.get(k)}", file=sys.stderr)
    sys.exit(1)
# What the played run must have left, so that the comparison covers more than defaults.
assert before["stars"].get("1", 0) > 0 and before["scores"].get("1", 0) > 0 and before["SignedDay"] == 1, before
PY
exit 0
