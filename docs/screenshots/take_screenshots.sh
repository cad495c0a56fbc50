#!/bin/bash
# Retakes the pictures of the window: page1.png and page2.png (the two tab
# pages at 100%) and page1-200.png (the first page at 200%), and the same in
# English as page1-en.png, page2-en.png and page1-en-200.png. The window
# draws them itself (tests/app/window_snapshot) on an in-memory link, so no
# display, no socket and no network namespace is needed.
# Usage: docs/screenshots/take_screenshots.sh [BUILD_DIR]   (default build)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
out=docs/screenshots

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" --target window_snapshot
snapshot="$build/tests/app/window_snapshot"

shoot() {  # shoot LOCALE SCALE PAGE OUTPUT
  env -u LC_MESSAGES LC_ALL="$1" QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR="$2" "$snapshot" "$3" "$out/$4"
  echo "$out/$4"
}
shoot C.UTF-8 1 1 page1.png
shoot C.UTF-8 1 2 page2.png
shoot C.UTF-8 2 1 page1-200.png
shoot en_US.UTF-8 1 1 page1-en.png
shoot en_US.UTF-8 1 2 page2-en.png
shoot en_US.UTF-8 2 1 page1-en-200.png
