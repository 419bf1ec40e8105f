#!/usr/bin/env bash
# resources.sh BLIB RESOURCES: the launch checks the resources it needs and exits 2 naming the first one
# missing or damaged. Each case runs on a copy of RESOURCES (links to its files) with one fault.
set -u
blib=$1; resources=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
# fault NAME TEXT SETUP...: a fresh copy, SETUP run inside it, then the game must exit 2 saying TEXT.
fault() {
  local name=$1 text=$2; shift 2
  local dir=$work/$name
  cp -rs "$resources" "$dir" || exit 1
  (cd "$dir" && eval "$*") || { echo "FAIL $name: the set-up failed" >&2; failures=$((failures + 1)); return; }
  local out code
  out=$("$blib" --headless --frames 5 --data-dir "$work/data-$name" --resources "$dir" 2>&1); code=$?
  if [[ $code -ne 2 || $out != *"$text"* ]]; then
    echo "FAIL $name: exit $code, output: $out (want exit 2 and: $text)" >&2
    failures=$((failures + 1))
  fi
}
# A copy in place of the link, so that changing it leaves the build's file alone.
own() { cp --remove-destination "$(readlink -f "$1")" "$1"; }
fault no-fight-plist "fight.plist is missing" rm fight.plist
fault no-fight-png "fight.png is missing" rm fight.png
fault no-logo-sheet "logo.plist is missing" rm logo.plist
fault no-base-png "base.png is missing" rm base.png
fault short-base-plist "base.plist is damaged" 'own base.plist && truncate -s 200 base.plist'
fault png-tail-overwritten "base.png is damaged: it is not a whole PNG picture" \
  'own base.png && printf XXXXXXXX | dd of=base.png bs=1 seek=$(( $(stat -c %s base.png) - 8 )) conv=notrunc status=none'
fault skeleton-not-json "e_cloud.json is damaged: it is not valid JSON" \
  'own e_cloud.json && n=$(stat -c %s e_cloud.json) && head -c "$n" /dev/zero | tr "\0" x > e_cloud.json'
mkdir "$work/empty"
out=$("$blib" --headless --frames 5 --data-dir "$work/data-empty" --resources "$work/empty" 2>&1); code=$?
if [[ $code -ne 2 || $out != *"has no resources.manifest"* ]]; then
  echo "FAIL empty folder: exit $code, output: $out" >&2; failures=$((failures + 1))
fi
# The untouched copy launches.
cp -rs "$resources" "$work/whole"
"$blib" --headless --frames 5 --data-dir "$work/data-whole" --resources "$work/whole" ||
  { echo "FAIL: the whole copy did not launch" >&2; failures=$((failures + 1)); }
exit $((failures > 0))
