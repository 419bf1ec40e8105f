#!/usr/bin/env bash
# window.sh BLIB SCRIPTS: the game in a real window, under Xvfb on a 1920x1080 screen, in a fresh data
# folder.
set -u
blib=$1
scripts=$2
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
run() { xvfb-run -a -s "-screen 0 1920x1080x24" "$blib" --data-dir "$data" "$@"; }
run --window 540x960 --script "$scripts/fullscreen.txt" || { echo "window: F11 did not toggle fullscreen" >&2; exit 1; }
