#!/usr/bin/env bash
# The greedy bot's speed: complete levels per CPU-second (user + system) of a whole blib-sim process, per
# stage, as min / median / max over the rounds. With a baseline build its blib-sim runs interleaved with
# this one's, so that both columns see the same load.
#
#   bench/bot-bench.sh [BUILD_DIR] [ROUNDS] [BASELINE_BUILD_DIR]     (defaults: build 3, no baseline)
#
# RUNS (default 20) levels per process, from seed 1. STAGES overrides the stage list: by default the
# first, the section finales and the timed stage 81 of issue 15's list, then every descending stage.
# Each build plays the stages in its own Resources folder.
set -euo pipefail

BUILD=$(cd "${1:-build}" && pwd)
ROUNDS=${2:-3}
BASE=${3:+$(cd "$3" && pwd)}
RUNS=${RUNS:-20}
STAGES=${STAGES:-"1 20 39 60 81 100 10 16 25 30 35 45 52 58 63 68 75 77 82 87 93 96"}

for b in "$BUILD" ${BASE:+"$BASE"}; do
    [[ -x $b/blib-sim && -d $b/Resources ]] || { echo "bot-bench: $b has no blib-sim or Resources" >&2; exit 2; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# levels BUILD STAGE: one process of RUNS levels; prints levels per CPU-second.
levels() {
    /usr/bin/time -f "%U %S" -o "$tmp/time" "$1/blib-sim" --resources "$1/Resources" --stage "$2" \
        --runs "$RUNS" --seed 1 --bot greedy >/dev/null
    awk -v n="$RUNS" '{ cpu = $1 + $2; printf "%.1f\n", (cpu > 0 ? n / cpu : 0) }' "$tmp/time"
}

for ((r = 0; r < ROUNDS; ++r)); do
    for s in $STAGES; do
        [[ -n $BASE ]] && levels "$BASE" "$s" >>"$tmp/base-$s"
        levels "$BUILD" "$s" >>"$tmp/blib-$s"
    done
done

# stats FILE: min / median / max of the figures in FILE.
stats() { sort -n "$1" | awk '{ v[NR] = $1 } END { printf "%s / %s / %s", v[1], v[int((NR + 1) / 2)], v[NR] }'; }

echo "blib-sim, greedy bot, $RUNS levels a process from seed 1, $ROUNDS rounds: complete levels per CPU-second"
echo "blib: $BUILD${BASE:+; baseline: $BASE}; machine load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
if [[ -n $BASE ]]; then
    echo "| stage | baseline | blib |"
    echo "| --- | --- | --- |"
    for s in $STAGES; do echo "| $s | $(stats "$tmp/base-$s") | $(stats "$tmp/blib-$s") |"; done
else
    echo "| stage | blib |"
    echo "| --- | --- |"
    for s in $STAGES; do echo "| $s | $(stats "$tmp/blib-$s") |"; done
fi
