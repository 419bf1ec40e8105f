#!/usr/bin/env bash
# settings-page.sh BLIB SCRIPTS: the options' settings panel in a data folder with a long path (it must be
# shown whole, in lines that fit), its switches set, and the next launch reading them back.
set -u
blib=$1; scripts=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
data=$work/a-data-folder-whose-name-is-long-enough-to-need-more-than-one-line-on-the-panel/and-inside-it-one-long-name-with-no-slash-in-it-for-quite-a-while-longer-than-a-line
cd "$work"
"$blib" --headless --clock 1000000 --data-dir "$data" --script "$scripts/settings-page.txt" || exit 1
"$blib" --headless --clock 1000000 --data-dir "$data" --script "$scripts/settings-kept.txt" || exit 1
