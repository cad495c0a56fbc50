#!/usr/bin/env bash
# The window built for Windows, under wine on Xvfb, against the Linux device
# emulator, in network namespaces of its own:
#
#   <run>-prog   the window (wine and its server), Xvfb   198.18.1.1/24 on kwp0
#   <run>-dev    emulated devices                          198.18.1.10-.14/24 on kwd0
#
# In Chinese and then in English, tst_window_on_wire.exe reads every device,
# saves a screenshot, writes the first device's ID and reads it back; then
# the devices' own memory says that only that device was written, with the
# ID of the last run. Screenshots go to SHOTS (window-wine-zh.png,
# window-wine-en.png).
#
# Usage: window_e2e.sh WINDOWS_BUILD FOLDER EMULATOR SHOTS
# FOLDER: the deployed folder (scripts/deploy-windows.sh), which the test
# program joins, as the window runs from it.
set -u
source "$(dirname "$0")/../support/namespaces.sh"
source "$(dirname "$0")/../support/failures.sh"
source "$(dirname "$0")/../support/wine_locales.sh"
ns_usage 4 "$0 WINDOWS_BUILD FOLDER EMULATOR SHOTS" "$@"
build=$(realpath "$1")
folder=$(realpath "$2")
shift
emulator=$(realpath "$2")
mkdir -p "$3"
shots=$(realpath "$3")
wine_run=$(realpath "$(dirname "$0")/../support/wine_run.sh")

prefix=$(ns_prefix kvwin)
ns_require "window under wine" jq Xvfb wine
ns_begin "$prefix" stop_wine
prog=${run}-prog
dev=${run}-dev
stop_wine() {
    for root in "$work"/wine-*; do
        [ -d "$root" ] && KORVANE_WINE_ROOT="$root" bash "$wine_run" --stop-all
    done
}

cp -a "$folder" "$work/app"
# The test program and the one DLL more it needs, from the build's Qt.
cp "$build/tests/windows/tst_window_on_wire.exe" "$work/app/"
cp "$(sed -n 's/^KORVANE_WINDOWS_QT:[A-Z]*=//p' "$build/CMakeCache.txt")/bin/Qt6Test.dll" "$work/app/"
program="$work/app/tst_window_on_wire.exe"

set -e
ns_add "$prog" "$dev"
ns_network "$prog" kwp0 198.18.1.1/24 "$dev" kwd0 198.18.1 10 14
set +e

wine_locales "$work"

dump="$work/devices.json"
addresses=()
device_args=()
for host in $(seq 10 14); do
    addresses+=("198.18.1.$host")
    device_args+=(--device "198.18.1.$host/24")
done
ns_emulator_start "$dev" "$dump" "$emulator" "${device_args[@]}" || exit 1

display=:$((90 + $$ % 100))
ip netns exec "$prog" Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
for _ in $(seq 1 50); do
    [ -e "/tmp/.X11-unix/X${display#:}" ] && break
    sleep 0.1
done

for lang in zh en; do
    case $lang in
    zh) locale=zh_CN.UTF-8 id=WINE-ZH ;;
    en) locale=en_US.UTF-8 id=WINE-EN ;;
    esac
    # A prefix of its own for each language (wine takes it from the locale
    # the prefix was made in), its server started in the window's namespace.
    ip netns exec "$prog" env DISPLAY="$display" LANG="$locale" LC_ALL="$locale" \
        KORVANE_WINE_ROOT="$work/wine-$lang" KORVANE_WIRE_DEVICES="${addresses[*]}" KORVANE_WIRE_ID="$id" \
        KORVANE_WIRE_SHOT="Z:$shots/window-wine-$lang.png" \
        timeout 180 bash "$wine_run" "$program" >"$work/$lang.log" 2>&1
    status=$?
    if [ "$status" != 0 ]; then
        fail "the window in $lang: exit status $status"
        cat "$work/$lang.log" >&2
    fi
done

ns_emulator_dump "$dump"
written=$(jq -c '[.devices[] | select(.writes | length > 0) | .address]' "$dump" 2>&1)
[ "$written" = '["198.18.1.10"]' ] || fail "written devices: $written, expected only 198.18.1.10"
# The memory in hex: the ID of the last run is in it.
hex=$(printf WINE-EN | od -An -tx1 | tr -d ' \n')
jq -e --arg hex "$hex" '.devices[] | select(.address == "198.18.1.10") | .memory | ascii_downcase | contains($hex)' \
    "$dump" >/dev/null || fail "198.18.1.10 does not hold the ID WINE-EN"

[ "$failures" = 0 ] && echo "window under wine: 2 passed, 0 failed" && exit 0
exit 1
