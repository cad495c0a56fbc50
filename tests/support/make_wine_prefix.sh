#!/usr/bin/env bash
# Makes a new wine prefix in DIR, for tests/support/wine_run.sh to copy
# (KORVANE_WINE_TEMPLATE): made in an empty network namespace so that
# nothing of it could reach the network, its server ended. The window's
# Chinese fonts, which wine does not have, are Noto Sans CJK there
# (fonts-noto-cjk).   Usage: make_wine_prefix.sh DIR
set -eu
rm -rf "$1"
mkdir -p "$1"
WINEPREFIX="$(realpath "$1")" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" unshare -n sh -c '
  wine wineboot --init </dev/null >/dev/null 2>&1
  for font in "Microsoft YaHei UI" "Microsoft YaHei" "SimSun"; do
    wine reg add "HKCU\\Software\\Wine\\Fonts\\Replacements" /v "$font" /t REG_SZ /d "Noto Sans CJK SC" /f </dev/null >/dev/null 2>&1
  done
  wineserver -w'
