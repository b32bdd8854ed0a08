# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the install checks: installed_files APP_ID lists the files an installation
# must hold, relative to its prefix.
installed_files() {
  local id=$1
  echo bin/trw bin/trwdownload
  echo "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml"
  for size in 16 32 48 64 128 256; do echo "share/icons/hicolor/${size}x${size}/apps/$id.png"; done
  echo "share/icons/hicolor/scalable/apps/$id.svg"
  echo share/man/man1/trw.1 share/man/man1/trwdownload.1
  echo share/doc/trawler/README.md
}
