#!/usr/bin/env bash
# `korvane scan` of 1000 emulated devices (--devices), clean and with 2000 hosts that
# each forge one block-0 reply during the scan, inside network namespaces of
# their own:
#
#   <run>-prog  the tool              198.18.0.1/19 on kfp0
#   <run>-dev   the emulated devices  198.18.1.1 upwards, /19, on kfd0; the
#               forging hosts 198.18.64.0/20 on its loopback (a local route)
#
# The tool reaches the forging hosts through the devices' namespace, so its
# re-asks go somewhere; nothing has a route anywhere else. Prints the wall
# time of each scan (exec to exit), the median of the rounds, beside the
# clean one and the budget of asking again (two rounds of --wait + 500 ms).
#
# Usage: bench/forged_scan.sh [--rounds N] [--devices N] [--build DIR]
#   (default 3 rounds, 1000 devices, build-rel; CI runs one round of 200)
# Exit status 0 when every scan heard every device whole; 77 (skipped)
# without root or ip, except under CI=true.

set -u

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-rel
rounds=3
devices=1000
while [ $# -gt 0 ]; do
    case $1 in
    --rounds) rounds=$2; shift ;;
    --devices) devices=$2; shift ;;
    --build) build=$2; shift ;;
    *) echo "usage: $0 [--rounds N] [--devices N] [--build DIR]" >&2; exit 2 ;;
    esac
    shift
done
emulator=$build/tools/korvane-device-emulator
korvane=$build/cli/korvane
forge=$build/tests/cli/korvane_forge_replies
for tool in "$emulator" "$korvane" "$forge"; do
    [ -x "$tool" ] || { echo "forged_scan: $tool is missing; build $build first" >&2; exit 2; }
done

source "$root/tests/support/namespaces.sh"
ns_require forged_scan
prefix=$(ns_prefix kvforged)
emulator_pid=
stop_emulator() {
    [ -n "$emulator_pid" ] && kill "$emulator_pid" 2>/dev/null && wait "$emulator_pid" 2>/dev/null
}
ns_begin "$prefix" stop_emulator
prog=${run}-prog
dev=${run}-dev

forged=2000 wait_s=1
set -e
ns_add "$prog" "$dev"
ns_veth "$prog" kfp0 "$dev" kfd0
ns_address "$prog" kfp0 198.18.0.1/19
awk -v n=$devices 'BEGIN { for (i = 1; i <= n; i++) printf "198.18.%d.%d\n", 1 + int((i - 1) / 250), (i - 1) % 250 + 1 }' >"$work/devices"
sed 's|.*|addr add &/19 dev kfd0|' "$work/devices" | ip -n "$dev" -batch -
mac=$(ip -n "$dev" -o link show kfd0 | sed -n 's/.*link\/ether \([0-9a-f:]*\).*/\1/p')
sed "s|.*|neigh replace & lladdr $mac dev kfp0 nud permanent|" "$work/devices" | ip -n "$prog" -batch -
ip -n "$dev" route add local 198.18.64.0/20 dev lo
ip -n "$prog" route add 198.18.64.0/20 via 198.18.1.1
set +e

ip netns exec "$dev" "$emulator" --devices "198.18.1.1-$(tail -1 "$work/devices")/19" --burst >"$work/emulator.out" 2>"$work/emulator.err" &
emulator_pid=$!
for _ in $(seq 1 300); do
    grep -q '^ready' "$work/emulator.out" 2>/dev/null && break
    sleep 0.1
done
grep -q '^ready' "$work/emulator.out" || { echo "forged_scan: the emulator did not start:" >&2; cat "$work/emulator.err" >&2; exit 1; }

median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
ok=true
# scan FORGED: one timed scan; prints "wall_ms whole_devices stderr_lines".
scan() {
    local t0 t1 pid
    t0=$(date +%s%N)
    ip netns exec "$prog" ${KV_WRAP:-} "$korvane" scan --broadcast 198.18.31.255 --wait $wait_s --json >"$work/scan.json" 2>"$work/scan.err" &
    pid=$!
    if [ "$1" = yes ]; then
        sleep 0.3
        ip netns exec "$dev" "$forge" 198.18.64.1 $forged 198.18.0.1 || echo "forged_scan: forging failed" >&2
    fi
    wait "$pid"
    t1=$(date +%s%N)
    echo "$(((t1 - t0) / 1000000)) $(grep -c '"complete": true' "$work/scan.json") $(wc -l <"$work/scan.err")"
}
declare -A walls=() lines=()
for ((round = 1; round <= rounds; round++)); do
    for kind in no yes; do
        read -r wall whole errs < <(scan $kind)
        [ "$whole" = $devices ] || ok=false
        walls[$kind]+="$wall "
        lines[$kind]=$errs
        echo "forged_scan: round $round, forged $kind: $wall ms, $whole whole, $errs lines on stderr" >&2
    done
done
clean=$(tr ' ' '\n' <<<"${walls[no]}" | grep . | median)
dirty=$(tr ' ' '\n' <<<"${walls[yes]}" | grep . | median)
budget=$((2 * (wait_s * 1000 + 500)))
echo "korvane scan of $devices devices, wall ms from exec to exit, median of $rounds; --wait $wait_s"
echo "| scan                          |  wall ms | stderr lines |"
echo "|-------------------------------|----------|--------------|"
printf '| clean                         | %8s | %12s |\n' "$clean" "${lines[no]}"
printf '| %4d forged one-block replies | %8s | %12s |\n' "$forged" "$dirty" "${lines[yes]}"
printf '| target: clean + budget %4d   | %8s |              |\n' "$budget" "$((clean + budget))"
$ok
