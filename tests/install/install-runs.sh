#!/usr/bin/env bash
# install-runs.sh BUILD SCRIPT: installs BUILD into a scratch prefix and plays SCRIPT with the installed game.
set -u
build=$1; script=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "install-runs: $*" >&2; exit 1; }
cmake --install "$build" --prefix "$work/usr" >/dev/null || fail "cmake --install failed"
id=co.fennick.blib
for f in bin/blib bin/blib-server share/blib/settings.json share/blib/1.stage share/applications/$id.desktop \
         share/metainfo/$id.metainfo.xml share/icons/hicolor/48x48/apps/$id.png \
         share/icons/hicolor/128x128/apps/$id.png; do
  [[ -e $work/usr/$f ]] || fail "$f was not installed"
done
[[ -e $work/usr/share/blib/Resources ]] && fail "the resources are nested in share/blib/Resources"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$work/usr/share/applications/$id.desktop" || fail "the .desktop entry is not valid"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net --pedantic "$work/usr/share/metainfo/$id.metainfo.xml" >"$work/as.log" 2>&1 ||
    { cat "$work/as.log" >&2; fail "the metainfo is not valid"; }
fi
# From another folder, so that nothing is found through the working directory.
cd "$work" || exit 1
"$work/usr/bin/blib" --headless --data-dir "$work/data" --script "$script" || fail "the installed game failed its script"
