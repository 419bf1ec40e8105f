#!/usr/bin/env bash
# level-missing-file.sh BLIB RESOURCES: `--level N` for a stage of the map whose file is missing, or whose
# file the loader refuses, exits 2 with a message and opens no level; the stages next to it still open.
set -u
blib=$1
resources=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/res" "$tmp/data"
for f in "$resources"/*; do ln -s "$f" "$tmp/res/"; done
failures=0
# expect_refused WHAT TEXT: --level 2 must exit 2 with TEXT on stderr.
expect_refused() {
  "$blib" --headless --data-dir "$tmp/data" --resources "$tmp/res" --level 2 --frames 30 2>"$tmp/err"
  local code=$?
  if [[ $code -ne 2 ]] || ! grep -q "$2" "$tmp/err"; then
    echo "level-missing-file: $1: --level 2 gave exit $code, expected 2 and \"$2\"; stderr:" >&2
    cat "$tmp/err" >&2
    failures=$((failures + 1))
  fi
}
# A missing file is a damaged install: the launch names it.
rm "$tmp/res/2.stage"
expect_refused "missing" "2.stage is missing"
# A file the loader refuses: the stage has no board, and no empty board opens in its place.
printf 'not a stage' >"$tmp/res/2.stage"
expect_refused "refused" "stage 2 has no board"
"$blib" --headless --data-dir "$tmp/data" --resources "$tmp/res" --level 1 --frames 30 2>"$tmp/err"
code=$?
if [[ $code -ne 0 ]]; then
  echo "level-missing-file: --level 1 beside the refused file gave exit $code; stderr:" >&2
  cat "$tmp/err" >&2
  failures=$((failures + 1))
fi
exit $((failures > 0))
