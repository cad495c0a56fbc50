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
ns_sweep "$prefix"
run=${prefix}-$$
prog=${run}-prog
dev=${run}-dev
work=$(mktemp -d)
cleanup() {
    for root in "$work"/wine-*; do
        [ -d "$root" ] && KORVANE_WINE_ROOT="$root" bash "$wine_run" --stop-all
    done
    rm -rf "$work"
}
ns_trap cleanup

cp -a "$folder" "$work/app"
# The test program and the one DLL more it needs, from the build's Qt.
cp "$build/tests/windows/tst_window_on_wire.exe" "$work/app/"
cp "$(sed -n 's/^KORVANE_WINDOWS_QT:[A-Z]*=//p' "$build/CMakeCache.txt")/bin/Qt6Test.dll" "$work/app/"
program="$work/app/tst_window_on_wire.exe"

set -e
ns_add "$prog" "$dev"
ip -n "$prog" link add kwp0 type veth peer name kwd0 netns "$dev"
ip -n "$prog" addr add 198.18.1.1/24 dev kwp0
addresses=()
for host in $(seq 10 14); do
    ip -n "$dev" addr add "198.18.1.$host/24" dev kwd0
    addresses+=("198.18.1.$host")
done
ip -n "$prog" link set kwp0 up
ip -n "$dev" link set kwd0 up
set +e

# Wine takes its language from the C library's locale: Chinese and English
# made here, where this machine may have neither.
mkdir -p "$work/locales"
for locale in zh_CN en_US; do
    localedef -i "$locale" -f UTF-8 "$work/locales/$locale.UTF-8" || exit 1
done
export LOCPATH="$work/locales"
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

dump="$work/devices.json"
mkfifo "$dump.in"
device_args=()
for address in "${addresses[@]}"; do device_args+=(--device "$address/24"); done
ip netns exec "$dev" "$emulator" --dump "$dump" "${device_args[@]}" <"$dump.in" >"$dump.log" 2>&1 &
emulator_pid=$!
exec {keep}>"$dump.in"
for _ in $(seq 1 100); do
    grep -q '^ready' "$dump.log" 2>/dev/null && break
    sleep 0.1
done
grep -q '^ready' "$dump.log" || { cat "$dump.log" >&2; exit 1; }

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

rm -f "$dump"
kill -USR1 "$emulator_pid"
for _ in $(seq 1 100); do
    [ -s "$dump" ] && jq -e . "$dump" >/dev/null 2>&1 && break
    sleep 0.1
done
written=$(jq -c '[.devices[] | select(.writes | length > 0) | .address]' "$dump" 2>&1)
[ "$written" = '["198.18.1.10"]' ] || fail "written devices: $written, expected only 198.18.1.10"
# The memory in hex: the ID of the last run is in it.
hex=$(printf WINE-EN | od -An -tx1 | tr -d ' \n')
jq -e --arg hex "$hex" '.devices[] | select(.address == "198.18.1.10") | .memory | ascii_downcase | contains($hex)' \
    "$dump" >/dev/null || fail "198.18.1.10 does not hold the ID WINE-EN"

[ "$failures" = 0 ] && echo "window under wine: 2 passed, 0 failed" && exit 0
exit 1
