#!/usr/bin/env bash
# level-missing-file.sh BLIB RESOURCES: `--level N` for a stage of the map whose file is missing exits 2
# with a message, and opens no level; the stages next to it still open.
set -u
blib=$1
resources=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/res" "$tmp/data"
for f in "$resources"/*; do ln -s "$f" "$tmp/res/"; done
rm "$tmp/res/2.stage"

"$blib" --headless --data-dir "$tmp/data" --resources "$tmp/res" --level 2 --frames 30 2>"$tmp/err"
code=$?
if [[ $code -ne 2 ]] || ! grep -q "stage 2 has no board" "$tmp/err"; then
  echo "level-missing-file: --level 2 gave exit $code, expected 2 with a message; stderr:" >&2
  cat "$tmp/err" >&2
  exit 1
fi
"$blib" --headless --data-dir "$tmp/data" --resources "$tmp/res" --level 1 --frames 30 2>"$tmp/err"
code=$?
if [[ $code -ne 0 ]]; then
  echo "level-missing-file: --level 1 beside the missing file gave exit $code; stderr:" >&2
  cat "$tmp/err" >&2
  exit 1
fi
