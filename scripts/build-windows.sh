#!/usr/bin/env bash
# Cross-builds the window and the tool for 64-bit Windows against Qt for
# Windows (scripts/build-windows-qt.sh, cached), with their tests, and
# packages them: a folder that runs as it is, a portable zip of it and an
# NSIS installer. As root on Debian 12, after scripts/install-deps.sh.
#
#   scripts/build-windows.sh [BUILD]     # default build-win
#
# Leaves in BUILD/windows/: korvane-VERSION-windows-x64/ (the folder),
# korvane-VERSION-windows-x64.zip and korvane-VERSION-windows-x64-installer.exe.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-win}"
jobs="${KORVANE_JOBS:-$(nproc)}"

step() { echo "== $* ($SECONDS s)"; }

step "Qt for Windows"
qt="$(scripts/build-windows-qt.sh | tail -1)"

step "configuring $build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null \
  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake -DKORVANE_GTEST_SOURCE_DIR=/usr/src/googletest \
  -DKORVANE_WINDOWS_QT="$qt" -DKORVANE_BUILD_APP=ON -DKORVANE_BUILD_BENCH=ON
step "building"
cmake --build "$build" -j"$jobs"

version="$(sed -n 's/.*kProgramVersion\[\] = "\(.*\)";/\1/p' "$build/generated/korvane_version.h")"
name="korvane-$version-windows-x64"
out="$build/windows"
mkdir -p "$out"

step "deploying $name"
scripts/deploy-windows.sh "$build" "$qt" "$out/$name"
rm -f "$out/$name.zip"
(cd "$out" && zip -qr9X "$name.zip" "$name")

step "installer"
# makensis takes Windows paths for File: the folder by its own name.
makensis -V2 -DVERSION="$version" -DFOLDER="$PWD/$out/$name" -DOUTFILE="$PWD/$out/$name-installer.exe" \
  packaging/windows/korvane.nsi
step "done"
du -sm "$out/$name" "$out/$name.zip" "$out/$name-installer.exe"
