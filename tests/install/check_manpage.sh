#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# check_manpage.sh PROGRAM PAGE: every option PROGRAM --help prints is described in PAGE,
# and PAGE formats without a warning.
set -euo pipefail
program=$1
page=$2
fail=0

help=$("$program" --help)
options=$(grep -oE '(^|[][[:space:],])--?[A-Za-z][A-Za-z0-9-]*' <<<"$help" \
  | sed -E 's/^[][[:space:],]//' | sort -u)
[ -n "$options" ] || { echo "no options found in $program --help"; exit 1; }

# In roff a minus is written \- and fonts switch with \fB..\fR; compare the plain text.
text=$(sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' "$page")
for option in $options; do
  if ! grep -qE -- "(^|[^A-Za-z0-9-])${option}([^A-Za-z0-9-]|\$)" <<<"$text"; then
    echo "$(basename "$page") does not describe $option"
    fail=1
  fi
done

warnings=$(LC_ALL=C.UTF-8 groff -man -ww -z -Tutf8 "$page" 2>&1 || true)
if [ -n "$warnings" ]; then
  echo "$(basename "$page") formats with warnings:"
  echo "$warnings"
  fail=1
fi
[ "$fail" = 0 ] && echo "$(basename "$page"): $(wc -w <<<"$options") options described"
exit "$fail"
