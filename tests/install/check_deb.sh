#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# check_deb.sh BUILD_DIR APP_ID VERSION: builds the Debian package of BUILD_DIR with cpack in a
# temporary folder and checks its contents and control fields.
set -euo pipefail
build=$1
id=$2
version=$3
out=$(mktemp -d "${TMPDIR:-/tmp}/trw-deb.XXXXXX")
trap 'rm -rf "$out"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1; then
  cat "$out/cpack.log"
  exit 1
fi
debs=("$out"/*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || { echo "cpack made no single .deb"; exit 1; }
deb=${debs[0]}

contents=$(dpkg-deb -c "$deb" | awk '{ print $6 }')
. "$(dirname "$0")/installed_files.sh"
for f in $(installed_files "$id"); do
  grep -qxF "./usr/$f" <<<"$contents" || fail "not in the package: /usr/$f"
done
perms=$(dpkg-deb -c "$deb" | awk '$6 == "./usr/bin/trw" || $6 == "./usr/bin/trwdownload" { print $1 }')
[ "$(grep -c '^-rwx' <<<"$perms")" = 2 ] || fail "programs not runnable in the package: $perms"

[ "$(dpkg-deb -f "$deb" Package)" = trawler ] || fail "package name $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version $(dpkg-deb -f "$deb" Version)"
# dpkg-shlibdeps names the packages of the Qt libraries the programs link.
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libc6; do
  grep -qE "(^|, )$lib[a-z0-9]*( |,|$)" <<<"$depends" || fail "Depends lacks $lib: $depends"
done

[ "$failures" = 0 ] && echo "$(basename "$deb") OK: $(wc -l <<<"$contents") entries"
exit $((failures > 0))
