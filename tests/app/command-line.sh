#!/usr/bin/env bash
# command-line.sh BLIB SIM STAGEC: command lines each tool must refuse or answer, with their exit codes and
# the words their output must hold.
set -u
blib=$1; sim=$2; stagec=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/data" "$work/folder"
printf 'wait 1e30\n' >"$work/huge-wait.txt"
failures=0
# check EXIT TEXT COMMAND...: runs COMMAND; its exit code must be EXIT and its stdout+stderr hold TEXT.
check() {
  local want=$1 text=$2; shift 2
  local out code
  out=$("$@" 2>&1); code=$?
  if [[ $code -ne $want ]] || [[ $out != *"$text"* ]]; then
    echo "FAIL: $* -> exit $code (want $want), output: $out (want: $text)" >&2
    failures=$((failures + 1))
  fi
}
h=(--headless --data-dir "$work/data")
check 2 "--clock needs seconds" "$blib" "${h[@]}" --clock -1 --frames 1
check 2 "--clock needs seconds" "$blib" "${h[@]}" --clock 99999999999 --frames 1
check 2 "--clock needs seconds" "$blib" "${h[@]}" --clock nan --frames 1
check 2 "there is no stage 99999" "$blib" "${h[@]}" --level 99999 --frames 1
check 2 "--data-dir needs a value" "$blib" --headless --data-dir --frames 30
touch "$work/a-file"
check 2 "cannot be used: it is not a folder" "$blib" --headless --data-dir "$work/a-file" --frames 1
check 2 "cannot be used" "$blib" --headless --data-dir "$work/a-file/below" --frames 1
check 2 "is a folder, not a script" "$blib" "${h[@]}" --script "$work/folder"
check 2 "wait needs a time of 0 to 86400 seconds" "$blib" "${h[@]}" --script "$work/huge-wait.txt"
check 0 "usage: blib-sim" "$sim" --help
check 0 "usage: blib-stagec" "$stagec" --help
check 0 "usage: blib" "$blib" --help
check 0 "blib " "$blib" --version
check 0 "blib-sim " "$sim" --version
check 0 "blib-stagec " "$stagec" --version
[[ -z $(ls -A "$work/folder") ]] || { echo "FAIL: something was written into the script folder" >&2; failures=$((failures + 1)); }
[[ ! -e ./--frames ]] || { echo "FAIL: a folder named --frames was made" >&2; failures=$((failures + 1)); }
exit $((failures > 0))
