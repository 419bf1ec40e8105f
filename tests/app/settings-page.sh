#!/usr/bin/env bash
# settings-page.sh BLIB SCRIPTS: the options' settings panel in a data folder with a long path (it must be
# shown whole, in lines that fit), its switches set, the next launch reading them back, and a level honouring
# reduced motion.
set -u
blib=$1; scripts=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
data=$work/a-data-folder-whose-name-is-long-enough-to-need-more-than-one-line-on-the-panel/and-inside-it-one-long-name-with-no-slash-in-it-for-quite-a-while-longer-than-a-line
cd "$work"
"$blib" --headless --clock 1000000 --data-dir "$data" --script "$scripts/settings-page.txt" || exit 1
"$blib" --headless --clock 1000000 --data-dir "$data" --script "$scripts/settings-kept.txt" || exit 1
# Reduced motion in a level: the shot off both walls lands in time only with it (and where it would anyway).
shot() { "$blib" --headless --clock 1000000 --seed 7 --level 1 --data-dir "$1" --script "$scripts/reduced-motion-shot.txt"; }
shot "$data" || exit 1
shot "$work/plain" 2>"$work/err"
[[ $? == 1 ]] && grep -q 'reduced-motion-shot.txt:12:' "$work/err" || { echo "settings: the plain shot was not slower" >&2; exit 1; }
