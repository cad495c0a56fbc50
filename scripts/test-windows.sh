#!/usr/bin/env bash
# Builds the Windows programs and their packages (scripts/build-windows.sh)
# and tests them under wine, each stage timed:
#   - the cross-built tests (the core's, the window's on the offscreen
#     platform, the tool's), in a network namespace of their own;
#   - the tool's end-to-end cases (tests/cli_e2e) with korvane.exe against
#     the Linux device emulator, each in namespaces of its own;
#   - the window under wine on Xvfb reading emulated devices and writing one;
#   - the window's read benchmark under wine (bench/run_scale.sh, 200 devices);
#   - the installer, silently into a fresh wine prefix, in Chinese and in
#     English: shortcuts, PATH, the window started, then uninstalled.
# Every wine prefix has its wineserver started inside the namespace that its
# programs use (tests/support/wine_run.sh). As root on Debian 12, after
# scripts/install-deps.sh and the native build (for the emulator).
#
#   scripts/test-windows.sh [NATIVE_BUILD] [WINDOWS_BUILD]   # build, build-win
set -euo pipefail
cd "$(dirname "$0")/.."
native="$(realpath "${1:-build}")"
build="${2:-build-win}"
jobs="${KORVANE_JOBS:-$(nproc)}"
wine_run="$PWD/tests/support/wine_run.sh"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

stage_start=$SECONDS
stage() {
  [ -z "${stage_name:-}" ] || echo "== $stage_name: $((SECONDS - stage_start)) s"
  stage_name="$*"
  stage_start=$SECONDS
  [ -z "$stage_name" ] || echo "== $stage_name"
}

stage "Windows build and packages"
scripts/build-windows.sh "$build"
build="$(realpath "$build")"
version="$(sed -n 's/.*kProgramVersion\[\] = "\(.*\)";/\1/p' "$build/generated/korvane_version.h")"
folder="$build/windows/korvane-$version-windows-x64"
installer="$folder-installer.exe"

stage "wine prefix"
export KORVANE_WINE_TEMPLATE="$build/wine-template"
bash tests/support/make_wine_prefix.sh "$KORVANE_WINE_TEMPLATE"

stage "Windows tests under wine"
rm -rf "$build/wine"
# Qt's offscreen platform on Windows draws with the fonts of one folder
# (else every glyph is a box as wide as the font is high): those the Linux
# tests draw with.
fonts="$build/wine-fonts"
mkdir -p "$fonts"
ln -sf /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf \
  /usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc /usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc "$fonts/"
# In a namespace with nothing but loopback; the wine prefix and server of
# that namespace are made by the first test. The UDP link's own test is not
# run: wine binds no loopback address but 127.0.0.1 (README, "Windows"). A
# test is run a second time when the first fails: now and then wine ends a
# program at its start, before it ran a line of its own.
QT_QPA_FONTDIR="Z:$fonts" KORVANE_WINE_ROOT="$build/wine" unshare -n bash -c '
  ip link set lo up
  ctest --test-dir "$1" --output-on-failure -j"$2" --timeout 300 --repeat until-pass:2 -E "^platform_tst_udp_link$"
  status=$?
  bash "$3" --stop-all
  exit $status' _ "$build" "$jobs" "$wine_run"

stage "korvane.exe end to end under wine"
# Every case of the Linux tool's (tests/cli/CMakeLists.txt) but these, which
# ask what Windows or wine does otherwise (README, "Windows"):
#   private_files    POSIX modes 0700 and 0600 (Windows: the profile's ACLs)
#   forged_replies   a Linux helper program that forges replies
#   other_subnet, other_subnet_alias
#                    devices on another subnet of the link, found through
#                    Linux's interface names, sent to through them, reached
#                    through an address added for the time of the run
#   network_unusable an address without a route: under wine a send to it
#                    is not refused, and the tool takes it for another subnet
#   commission       Ctrl-C on a terminal: wine's console takes the signal
#   diff             a metrics file in a missing folder is refused at start
#   own_link_box_at_once, own_link_box_by_mac, own_link_box_interrupted,
#   own_link_box_refused_row, own_link_box_interrupted_twice,
#   own_link_conflict_pinned
#                    a neighbour entry pinned: wine has no CreateIpNetEntry2,
#                    so korvane.exe does without the pin and works one at a time
#   own_link_box_unprivileged
#                    Ctrl-C, as for commission; and run as nobody, who has no
#                    wine prefix (Windows: a console that is not elevated)
wine_skipped=" private_files forged_replies other_subnet other_subnet_alias network_unusable commission diff own_link_box_at_once own_link_box_by_mac own_link_box_interrupted own_link_box_refused_row own_link_box_interrupted_twice own_link_conflict_pinned own_link_box_unprivileged "
mapfile -t wine_cli_cases < <(sed -n '/set(cli_e2e_cases/,/)/p' tests/cli/CMakeLists.txt | sed '1d;$d' | tr -d ' ' |
  while read -r case; do [[ $wine_skipped == *" $case "* ]] || echo "$case"; done)
results="$build/wine-cli-e2e"
rm -rf "$results"
mkdir -p "$results"
printf '%s\n' "${wine_cli_cases[@]}" | xargs -P "$(( jobs < 6 ? jobs : 6 ))" -I{} sh -c \
  'bash tests/cli_e2e/cli_e2e.sh "$1" "$2" {} >"$3/{}.log" 2>&1; echo $? >"$3/{}.status"' _ \
  "$folder/korvane.exe" "$native/tools/korvane-device-emulator" "$results"
passed=0 failed=0
for case in "${wine_cli_cases[@]}"; do
  if [ "$(cat "$results/$case.status")" = 0 ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "--- korvane.exe $case failed:"
    cat "$results/$case.log"
  fi
done
echo "korvane.exe end to end: $passed passed, $failed failed"
[ "$failed" = 0 ]

stage "the window under wine on Xvfb"
bash tests/windows/window_e2e.sh "$build" "$folder" "$native/tools/korvane-device-emulator" "$build/wine-window"

stage "the window's read under wine (bench/run_scale.sh --smoke --read-only)"
# 200 devices, once, beside the Linux window offscreen and on Xvfb: that the
# Windows build's read, its CPU and its wineserver's are still measured.
RUN_SCALE_PREFIX="${KORVANE_NS_PREFIX:-}kvwinscale" bench/run_scale.sh --smoke --read-only --build "$native" --wine "$build"

stage "installer under wine"
bash tests/windows/installer_test.sh "$installer"

stage ""
