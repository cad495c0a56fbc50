#!/usr/bin/env bash
# `korvane commission` of a box of emulated units that share one factory
# address, inside network namespaces of their own:
#
#   <run>-prog  the tool           198.18.1.1/24 on kbp0
#   <run>-dev   the emulated units 198.18.1.250 (the factory address), on
#               kbd0 (one shared socket) or on links of their own hanging
#               from kbd0 (each its own MAC, as on a switch)
#
# One at a time: the units are plugged in one after another (the emulator's
# --plug-in-turn: the next when the one before it reboots, so its power-up
# boot and that reboot overlap), once with every unit in one shared socket
# and once with every unit on its own link, where the tool's neighbour entry
# of the factory address must follow each new unit. At once: every unit on
# its own link answers from the start, and `commission --all` takes them
# together. Prints the wall time of each run (exec to exit), the time per
# unit beyond the boot (one at a time: wall / units - boot; at once: wall -
# boot), and the targets.
#
# Usage: bench/commission_box.sh [--units N] [--boot MS] [--build DIR] [--mode MODE]...
#                                [--emulator "ARGS"]
#   (default 20 units, boot 5000 ms, build-rel; MODE is shared, own-link or
#   all, every one by default; ARGS: more emulator options for every unit,
#   such as "--loss 0.05 --jitter 20"; CI runs 3 units with a boot of 500 ms)
# Exit status 0 when every run confirmed every unit, each written once; 77
# (skipped) without root or ip, except under CI=true.

set -u

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-rel
units=20
boot=5000
modes=()
extra=()
while [ $# -gt 0 ]; do
    case $1 in
    --units) units=$2; shift ;;
    --boot) boot=$2; shift ;;
    --build) build=$2; shift ;;
    --mode) modes+=("$2"); shift ;;
    --emulator) read -r -a extra <<<"$2"; shift ;;
    *) echo "usage: $0 [--units N] [--boot MS] [--build DIR] [--mode shared|own-link|all]... [--emulator \"ARGS\"]" >&2; exit 2 ;;
    esac
    shift
done
[ ${#modes[@]} = 0 ] && modes=(shared own-link all)
emulator=$build/tools/korvane-device-emulator
korvane=$build/cli/korvane
for tool in "$emulator" "$korvane"; do
    [ -x "$tool" ] || { echo "commission_box: $tool is missing; build $build first" >&2; exit 2; }
done

source "$root/tests/support/namespaces.sh"
ns_require commission_box jq bc
prefix=$(ns_prefix kvbox)
ns_sweep "$prefix"
run=${prefix}-$$
prog=${run}-prog
dev=${run}-dev
work=$(mktemp -d)
export LC_ALL=C.UTF-8 XDG_STATE_HOME="$work/state" XDG_CACHE_HOME="$work/cache"
ns_trap stop
stop() {
    [ -n "${KEEP:-}" ] && echo "kept $work" >&2 || rm -rf "$work"
}

factory=198.18.1.250
set -e
ns_add "$prog" "$dev"
ns_switch "$prog" kbp0 198.18.1.1/24 "$dev" kbd0
set +e
{
    echo "ip,mask,gateway,dhcp,deviceId"
    for n in $(seq 1 "$units"); do
        echo "198.18.1.$((9 + n)),255.255.255.0,198.18.1.1,off,BOX-$n"
    done
} >"$work/plan.csv"

ok=true
[ ${#extra[@]} -gt 0 ] && echo "every unit also has: ${extra[*]}"
# box MODE: one run; prints its line, and the exit status says whether every
# unit was confirmed and written once.
box() {
    local mode=$1 state="$work/$1.json" all=() start end wall beyond confirmed twice
    # Each run starts from a clean namespace: no address of a run before.
    ip -n "$dev" -4 addr flush dev kbd0
    ip -n "$prog" neigh flush dev kbp0
    case $mode in
    shared)
        ip -n "$dev" addr add "$factory/24" dev kbd0
        args=(--device "$factory/24" --shared "$factory=$((units - 1))" --plug-in-turn "$factory") ;;
    own-link)
        args=($(ns_own_link_args "$prog" kbp0 kbd0) --device "$factory/24" --shared "$factory=$((units - 1))" --plug-in-turn "$factory") ;;
    all)
        args=($(ns_own_link_args "$prog" kbp0 kbd0) --device "$factory/24" --shared "$factory=$((units - 1))")
        all=(--all) ;;
    esac
    ns_emulator_start "$dev" "$state" "$emulator" "${args[@]}" --mac "$factory=02:4B:00:00:00:01" --boot-time "$boot" "${extra[@]}" \
        || return 1
    rm -f "$work/$mode.csv"
    start=$(date +%s.%N)
    ip netns exec "$prog" "$korvane" commission "$work/plan.csv" --at "$factory" --log "$work/$mode.csv" "${all[@]}" \
        >"$work/$mode.out" 2>"$work/$mode.err"
    local status=$?
    end=$(date +%s.%N)
    ns_emulator_dump "$state"
    kill "${ns_emulator_pid[$state]}" 2>/dev/null
    wait "${ns_emulator_pid[$state]}" 2>/dev/null
    wall=$(echo "$end - $start" | bc)
    if [ -n "${all[*]}" ]; then
        beyond=$(echo "$wall - $boot / 1000" | bc -l)
        what="s beyond one boot" target="at most 10 s"
    else
        beyond=$(echo "$wall / $units - $boot / 1000" | bc -l)
        what="s a unit beyond the boot" target="at most 2 s"
    fi
    confirmed=$(tail -n +2 "$work/$mode.csv" 2>/dev/null | grep -c ',confirmed,')
    # A unit written twice holds more than one write of its address block.
    twice=$(jq '[.devices[] | [.writes[] | select(.result == "applied")] | length] | map(select(. > 0)) | unique | length' "$state")
    printf '%-9s %3d units, boot %5d ms: %7.2f s wall, %5.2f %s (%s); %d confirmed, exit %d\n' \
        "$mode" "$units" "$boot" "$wall" "$beyond" "$what" "$target" "$confirmed" "$status"
    if [ "$status" != 0 ] || [ "$confirmed" != "$units" ] || [ "$twice" -gt 1 ]; then
        echo "commission_box: $mode: not every unit confirmed once (writes per unit: $(jq -c '[.devices[] | [.writes[] | select(.result == "applied")] | length]' "$state"))" >&2
        cat "$work/$mode.err" >&2
        return 1
    fi
}

for mode in "${modes[@]}"; do
    if [ "$mode" = all ] && ! unshare -n "$korvane" commission --help 2>&1 | grep -q -- '--all'; then
        printf '%-9s not available: this korvane has no commission --all\n' all
        continue
    fi
    box "$mode" || ok=false
done
$ok
