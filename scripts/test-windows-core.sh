#!/usr/bin/env bash
# Cross-builds the portable core (protocol/, form/) and its GoogleTest suite
# for 64-bit Windows with Debian's mingw-w64 and runs the suite under wine.
# As root on Debian 12, after scripts/install-deps.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-win}"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake -DKORVANE_GTEST_SOURCE_DIR=/usr/src/googletest
cmake --build "$build" -j"$(nproc)"

# The same prefix and settings that CTest hands to wine (see the toolchain file).
export WINEPREFIX="$PWD/$build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
# One persistent wine server for the whole run, started here with its output
# going nowhere: a server started by the first test would inherit CTest's
# output pipe and keep CTest waiting for it after the tests end.
# (It fails when this prefix's server already runs, which serves as well.)
wineserver -p </dev/null >/dev/null 2>&1 || true
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
wine wineboot --init </dev/null >/dev/null 2>&1
wine cmd /c exit </dev/null

ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
