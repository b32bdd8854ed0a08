#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds Trawler and starts it.
#   ./run.sh [trw options]   the search client on your own data folder
#   ./run.sh --demo          two local napsim servers with sharers behind their files and
#                            a fresh data folder naming them
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
trw_install_deps run

generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
cmake -S . -B build/release "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DTRW_BUILD_BENCH=OFF >/dev/null
cmake --build build/release -j "$(nproc 2>/dev/null || echo 2)" --target trw trwdownload napsim

trw_bin=build/release/bin/trw
napsim_bin=build/release/tests/support/napsim

if [ "${1:-}" != --demo ]; then
  exec "$trw_bin" "$@"
fi
shift

# The demo's downloads go into a folder of their own inside the user's download folder,
# named first and kept after the demo, so nothing lands unexplained in the home folder.
downloads=$(xdg-user-dir DOWNLOAD 2>/dev/null || true)
if [ -z "$downloads" ] || [ "$downloads" = "$HOME" ]; then downloads="$HOME/Downloads"; fi
demo_downloads="${TRW_DEMO_DOWNLOADS:-$downloads/Trawler demo}"
mkdir -p "$demo_downloads"
echo "Demo downloads go to: $demo_downloads (kept after the demo ends)"

demo_home=$(mktemp -d "${TMPDIR:-/tmp}/trawler-demo.XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$demo_home"
}
trap cleanup EXIT INT TERM

servers=""
for n in 1 2; do
  "$napsim_bin" --port 0 --config "tests/support/samples/demo$n.cfg" --serve-files \
    --port-file "$demo_home/napsim$n.port" 2>"$demo_home/napsim$n.log" >/dev/null &
  pids+=($!)
done
for n in 1 2; do
  for _ in $(seq 100); do [ -s "$demo_home/napsim$n.port" ] && break; sleep 0.1; done
  port=$(tr -dc 0-9 <"$demo_home/napsim$n.port")
  [ -n "$port" ] || { echo "napsim $n did not start; see $demo_home/napsim$n.log" >&2; exit 1; }
  servers+="127.0.0.1:$port|Demo Net $n"$'\r\n'
done
printf '%s' "$servers" >"$demo_home/servers.ini"
# One of the files is a real Wrapster archive: unpacked beside it once its download is done.
printf '[CFG]\r\ntname=demo\r\ntpass=demo\r\nLastTAB=1\r\nsavepath=%s\r\nautowrap=true\r\nclosedlwind=1\r\n' \
  "$demo_downloads" >"$demo_home/TRW.ini"
chmod 600 "$demo_home/TRW.ini"

echo "Demo data folder: $demo_home"
echo "Two napsim servers: $(tr '\r\n' '  ' <"$demo_home/servers.ini")"
echo "Type a search such as: song   (or: trw --home $demo_home --search song)"
"$trw_bin" --home "$demo_home" "$@"
