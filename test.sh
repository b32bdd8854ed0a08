#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds with AddressSanitizer + UndefinedBehaviorSanitizer,
# runs every test through CTest, then runs the fuzz targets over their corpora.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
trw_install_deps test

jobs=$(nproc 2>/dev/null || echo 2)
generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp:print_suppressions=0}"

# Never leave an old configuration with other flags behind.
cmake -S . -B build/test "${generator[@]}" -DCMAKE_BUILD_TYPE=Debug -DTRW_SANITIZE=ON -DTRW_WERROR=ON \
      -DTRW_BUILD_BENCH=ON >/dev/null
cmake --build build/test -j "$jobs"
ctest --test-dir build/test --output-on-failure -j "$jobs" --timeout 300

# Static checks (.clang-tidy) on the programs' own sources, not the tests; any finding
# fails the run.
if [ "${TRW_SKIP_TIDY:-0}" != 1 ]; then
  echo "clang-tidy on src/ and apps/ ..."
  run-clang-tidy -quiet -p build/test -j "$jobs" "$PWD/(src|apps)/.*\.cpp\$" >build/test/tidy.log 2>&1 || {
    grep -E "(warning|error):" build/test/tidy.log | sort -u >&2
    echo "clang-tidy found the problems above (full output: build/test/tidy.log)" >&2
    exit 1
  }
fi

if [ "${TRW_SKIP_FUZZ:-0}" != 1 ]; then
  CXX=clang++ cmake -S . -B build/fuzz "${generator[@]}" -DCMAKE_BUILD_TYPE=Debug \
        -DCMAKE_CXX_COMPILER=clang++ -DTRW_FUZZ=ON -DTRW_WERROR=ON -DTRW_BUILD_TESTS=OFF -DTRW_BUILD_BENCH=OFF >/dev/null
  cmake --build build/fuzz -j "$jobs"
  ctest --test-dir build/fuzz --output-on-failure -j "$jobs" --timeout 300
fi
