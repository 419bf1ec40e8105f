#!/usr/bin/env bash
# store.sh BLIB SCRIPTS: a save store that cannot be used as it is. A damaged save.db is kept aside and
# replaced (the next launch is ordinary); writes that start failing are said once.
set -u
blib=$1; scripts=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "store: $*" >&2; exit 1; }
mkdir "$work/d" "$work/f"
head -c 8192 /dev/urandom >"$work/d/save.db"
cp "$work/d/save.db" "$work/noise"
run() { (cd "$work" && "$blib" --headless --clock 1000000 "$@"); }
run --data-dir "$work/d" --script "$scripts/store-damaged.txt" || fail "the damaged store run failed"
kept=$(ls "$work/d"/save.db.damaged-* 2>/dev/null | grep -v -e '-wal$' -e '-shm$' | head -1)
[[ -n $kept ]] || fail "the damaged file was not kept"
cmp -s "$kept" "$work/noise" || fail "the kept file is not the damaged one"
run --data-dir "$work/d" --script "$scripts/store-fresh-again.txt" || fail "the launch after failed"
# 64 KiB of file size: the write-ahead log outgrows it within a few dozen commits.
( ulimit -f 64; trap '' XFSZ; cd "$work" && exec "$blib" --headless --clock 1000000 --data-dir "$work/f" \
    --script "$scripts/store-full-disk.txt" ) || fail "the full-disk run failed"
