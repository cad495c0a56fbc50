#!/usr/bin/env bash
# Installs what the build, the program and the tests need (Debian 12, as root).
# Packages already present are left alone, so a second run costs nothing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-serialport-dev libgl-dev
  # lupdate and lrelease for the English translation (Qt6::LinguistTools).
  qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  fonts-noto-cjk
  iproute2 xvfb xauth jq
  # The shells whose completions for korvane are checked.
  bash-completion zsh fish
  # The Ansible collection's end-to-end test.
  ansible-core
  # The Debian package and its checks; the Windows cross build of the core and
  # wine to run its tests.
  file lintian desktop-file-utils appstream man-db
  g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev wine wine64
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
