#!/usr/bin/env bash
# run-script.sh EXIT BLIB [ARGS...]: runs the game headless in a fresh data folder and checks its exit code.
set -u
expected=$1; shift
blib=$1; shift
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
"$blib" --headless --data-dir "$data" "$@"
code=$?
if [[ $code -ne $expected ]]; then
  echo "run-script: exit code $code, expected $expected" >&2
  exit 1
fi
