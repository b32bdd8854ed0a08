#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the committed PNG program icons from the SVG (needs rsvg-convert, Debian package
# librsvg2-bin). Run it after changing assets/icons/org.trawler.Trawler.svg.
set -euo pipefail
cd "$(dirname "$0")/../assets/icons"
for size in 16 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" org.trawler.Trawler.svg -o "trawler-$size.png"
done
