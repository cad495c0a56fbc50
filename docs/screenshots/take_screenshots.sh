#!/bin/bash
# Retakes page1.png (the program itself) and page2.png (the window with its
# second page chosen) under Xvfb. Runs as root inside a network namespace of
# its own, so the program's socket never sees a real network.
# Usage: docs/screenshots/take_screenshots.sh [BUILD_DIR]   (default build-app)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-app}
ns=korvane-shot-$$
out=docs/screenshots

ip netns add "$ns"
trap 'ip netns del "$ns" 2>/dev/null || true' EXIT
ip netns exec "$ns" ip link set lo up

ip netns exec "$ns" xvfb-run -a -s "-screen 0 800x600x24" bash -c '
  set -u
  shoot() {  # shoot OUTPUT COMMAND...
    local output=$1; shift
    "$@" & local pid=$!
    sleep 3
    import -window root "$output.root.png"
    kill "$pid"; wait "$pid" 2>/dev/null || true
    # Only the window: the screen around it is black.
    convert "$output.root.png" -bordercolor black -border 1 -trim +repage "$output"
    rm -f "$output.root.png"
  }
  shoot '"$out"'/page1.png '"$build"'/app/korvane-setup
  shoot '"$out"'/page2.png '"$build"'/tests/app/window_snapshot 2
'
