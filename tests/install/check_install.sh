#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# check_install.sh BUILD_DIR APP_ID VERSION: installs BUILD_DIR into a temporary prefix and
# checks the installed programs, the desktop entry, the metainfo and the icons.
set -euo pipefail
build=$1
id=$2
version=$3
prefix=$(mktemp -d "${TMPDIR:-/tmp}/trw-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cmake --install "$build" --prefix "$prefix" >/dev/null
. "$(dirname "$0")/installed_files.sh"
for f in $(installed_files "$id"); do
  [ -f "$prefix/$f" ] || fail "not installed: $f"
done
for p in trw trwdownload; do [ -x "$prefix/bin/$p" ] || fail "bin/$p is not runnable"; done

# A hicolor folder promises its size; a PNG of another size there is drawn blurred or skipped.
for size in 16 32 48 64 128 256; do
  png="$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png"
  [ -f "$png" ] || continue
  read -r w h < <(od -An -tu1 -j16 -N8 "$png" |
    awk '{ print $1*16777216 + $2*65536 + $3*256 + $4, $5*16777216 + $6*65536 + $7*256 + $8 }')
  [ "$w $h" = "$size $size" ] || fail "$size x $size icon is $w x $h"
done

desktop="$prefix/share/applications/$id.desktop"
metainfo="$prefix/share/metainfo/$id.metainfo.xml"
desktop-file-validate "$desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$metainfo" >/dev/null || {
  appstreamcli validate --no-net "$metainfo" || true
  fail "appstreamcli validate"
}
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
[ -x "$prefix/bin/${exec_line%% *}" ] || fail "Exec=$exec_line is not an installed program"
[ "$(sed -n 's/^Icon=//p' "$desktop")" = "$id" ] || fail "Icon= is not $id"
grep -q "<release version=\"$version\"" "$metainfo" || fail "metainfo has no release $version"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  fail "metainfo does not launch $id.desktop"

# The installed programs run from the prefix.
out=$("$prefix/bin/trw" --version) || fail "trw --version exit status $?"
[[ "$out" == *" $version "* ]] || fail "trw --version printed '$out', not version $version"
out=$("$prefix/bin/trwdownload" --help) || fail "trwdownload --help exit status $?"
[[ "$out" == "Usage: trwdownload "* ]] || fail "trwdownload --help printed '$out'"

# The installed trw starts the installed engine beside it, whatever PATH holds; a trw
# without an engine beside it falls back to the one on PATH.
mkdir "$prefix/decoy" "$prefix/alone" "$prefix/empty"
printf '#!/bin/sh\nexit 0\n' >"$prefix/decoy/trwdownload"
chmod +x "$prefix/decoy/trwdownload"
out=$(PATH="$prefix/decoy:$PATH" "$prefix/bin/trw" --engine-path) || fail "engine-path beside"
[ "$out" = "$prefix/bin/trwdownload" ] || fail "installed trw starts '$out'"
cp "$prefix/bin/trw" "$prefix/alone/trw"
out=$(PATH="$prefix/bin:$PATH" "$prefix/alone/trw" --engine-path) || fail "engine-path on PATH"
[ "$out" = "$prefix/bin/trwdownload" ] || fail "trw without engine beside starts '$out'"
if out=$(PATH="$prefix/empty" "$prefix/alone/trw" --engine-path); then
  fail "trw without any engine reports one: '$out'"
fi

[ "$failures" = 0 ] && echo "installed layout OK in a temporary prefix"
exit $((failures > 0))
