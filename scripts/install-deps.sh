#!/usr/bin/env bash
# Installs what the build, the program and the tests need (Debian 12, as root).
# Packages already present are left alone, so a second run costs nothing.
# With --windows it also builds Qt for Windows (scripts/build-windows-qt.sh)
# unless its cache already holds this build.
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
  # The Prometheus metrics' test: the real scraper, exporter and rule checker
  # (their services stopped again below), and curl for Prometheus' API.
  prometheus prometheus-node-exporter curl
  # The Debian package and its checks; the Windows cross build of the core and
  # wine to run its tests.
  file lintian desktop-file-utils appstream man-db
  g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev wine wine64
  # Qt for Windows from Debian's sources (apt-get source unpacks with
  # dpkg-source), the Windows packages (NSIS, zip), and for the tests under
  # wine its fonts and the locale data for Chinese and English.
  dpkg-dev nsis zip fonts-wine locales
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

# The packages start Prometheus and node_exporter as services of this host:
# the tests run their own inside network namespaces, so none is left running
# here (and none starts at the next boot).
for service in prometheus prometheus-node-exporter; do
  if command -v systemctl >/dev/null 2>&1 && [ -d /run/systemd/system ]; then
    systemctl disable --now "$service" >/dev/null 2>&1 || true
  elif [ -x "/etc/init.d/$service" ]; then
    "/etc/init.d/$service" stop >/dev/null 2>&1 || true
    update-rc.d "$service" disable >/dev/null 2>&1 || true
  fi
done

if [ "${1:-}" = --windows ]; then
  "$(dirname "$0")/build-windows-qt.sh" >/dev/null
fi
