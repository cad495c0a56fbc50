#!/usr/bin/env bash
# Installs what is missing, builds the program (with the command-line tool and
# the device emulator) and starts it on the desktop.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" --target korvane-setup korvane korvane-device-emulator
exec ./build/app/korvane-setup
