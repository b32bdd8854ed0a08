# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by test.sh and run.sh: installs the Debian packages the build needs.
trw_install_deps() {
  local want=(cmake ninja-build g++ make qt6-base-dev pkg-config)
  if [ "${1:-}" = test ]; then
    want+=(clang libclang-rt-dev clang-tidy)
    # The install checks: desktop entry, metainfo, manual pages and the Debian package.
    want+=(desktop-file-utils appstream groff-base dpkg-dev)
  fi
  local missing=()
  for p in "${want[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
