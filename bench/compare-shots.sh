#!/usr/bin/env bash
# Draws a few scenes with two builds of blib, headless with the same seed and frames, and compares the
# pictures pixel by pixel (ImageMagick's `compare -metric AE`: the number of differing pixels).
#
#   bench/compare-shots.sh BUILD_DIR BASELINE_BUILD_DIR [OUT_DIR]
#
# Prints one line per scene and exits 1 when any picture differs. The pictures stay in OUT_DIR (default:
# a temporary folder, removed at the end).
set -euo pipefail

BUILD=$(cd "$1" && pwd)
BASE=$(cd "$2" && pwd)
KEEP=${3:-}
HERE=$(cd "$(dirname "$0")" && pwd)
OUT=${KEEP:-$(mktemp -d)}
mkdir -p "$OUT"
[[ -n $KEEP ]] || trap 'rm -rf "$OUT"' EXIT

# name | arguments after --headless --seed 7
scenes=(
    "start|--frames 400"
    "start-1080|--frames 400 --window 1080x1920"
    "level-aiming|--level 1 --script $HERE/scripts/aiming.txt --frames 900 --window 540x960"
    "map|--script $HERE/scripts/map.txt --frames 600"
    "gallery|--gallery --frames 120"
    "bubbles|--test-scene bubbles --frames 30"
)
status=0
for s in "${scenes[@]}"; do
    name=${s%%|*}
    read -r -a args <<<"${s#*|}"
    for side in new base; do
        bin=$BUILD/blib
        [[ $side == base ]] && bin=$BASE/blib
        rm -rf "$OUT/data-$side"
        "$bin" --headless --seed 7 --clock 1700000000 --data-dir "$OUT/data-$side" "${args[@]}" \
            --screenshot "$OUT/$name-$side.png" >/dev/null 2>&1 || true
    done
    if [[ ! -s $OUT/$name-new.png || ! -s $OUT/$name-base.png ]]; then
        echo "$name: no picture"
        status=1
        continue
    fi
    ae=$(compare -metric AE "$OUT/$name-new.png" "$OUT/$name-base.png" null: 2>&1 || true)
    echo "$name: $ae pixels differ"
    [[ $ae == 0 ]] || status=1
done
exit $status
