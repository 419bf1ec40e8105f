#!/usr/bin/env bash
# window.sh BLIB SCRIPTS: the game in a real window, under Xvfb on a 1920x1080 screen, in a fresh data
# folder: F11 and back; then the window's size and fullscreen state kept from one launch to the next
# (a launch with --window does not read them).
set -u
blib=$1
scripts=$2
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
# Under a window manager when there is one: without one, X leaves a window asked to be fullscreen as it is
# (SDL believes it full size, and the picture comes out wrong).
wm=$(command -v openbox || true)
run() {
  xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
    wm=$1; shift
    if [[ -n $wm ]]; then "$wm" >/dev/null 2>&1 & wmpid=$!; sleep 0.5; fi
    "$@"; code=$?
    [[ -n $wm ]] && kill $wmpid 2>/dev/null
    exit $code' run "$wm" "$blib" --data-dir "$data" "$@"
}
fail() { echo "window: $1" >&2; exit 1; }
run --window 540x960 --script "$scripts/fullscreen.txt" || fail "F11 did not toggle fullscreen"
run --window 540x960 --script "$scripts/window-resize.txt" || fail "the window was not resized"
run --script "$scripts/window-remembered.txt" || fail "the window's size was not remembered"
run --script "$scripts/window-fullscreen-remembered.txt" || fail "fullscreen was not remembered"
# Opened where it was left, not a title bar lower each time.
place() { run --script "$scripts/window-place.txt" 2>/dev/null | tr -d ' \t\n' | grep -o '"place":{[^}]*}'; }
first=$(place) && second=$(place) || fail "no window place in the dump"
[[ -n $first && $first == "$second" ]] || fail "the window moved between launches: $first, then $second"
exit 0
