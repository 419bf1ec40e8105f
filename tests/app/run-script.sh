#!/usr/bin/env bash
# run-script.sh EXIT BLIB [ARGS...]: runs the game headless in a fresh data folder and checks its exit code;
# with BLIB_EXPECT_STDERR set, also that the game's stderr holds that text.
set -u
expected=$1; shift
blib=$1; shift
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
"$blib" --headless --data-dir "$data" "$@" 2> >(tee "$data/.stderr" >&2)
code=$?
wait
if [[ $code -ne $expected ]]; then
  echo "run-script: exit code $code, expected $expected" >&2
  exit 1
fi
if [[ -n ${BLIB_EXPECT_STDERR:-} ]] && ! grep -qF -- "$BLIB_EXPECT_STDERR" "$data/.stderr"; then
  echo "run-script: stderr does not say: $BLIB_EXPECT_STDERR" >&2
  exit 1
fi
