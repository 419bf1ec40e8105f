#!/usr/bin/env bash
# music-flag.sh BLIB SCRIPTS SETTINGS: the music switch after launch follows the publisher's flag, whatever was saved.
set -eu
blib=$1; scripts=$2; settings=$3
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
sed 's/"music_enabled": true/"music_enabled": false/' "$settings" > "$data/off.json"
grep -q '"music_enabled": false' "$data/off.json"
"$blib" --headless --data-dir "$data" --settings "$data/off.json" --script "$scripts/music-off.txt"
"$blib" --headless --data-dir "$data" --settings "$settings" --script "$scripts/music-on.txt"
