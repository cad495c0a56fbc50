#!/usr/bin/env bash
# Runs an end-to-end test binary inside network namespaces of its own:
#
#   <run>-prog  the program under test      198.18.1.1/24 on kvp0, 198.18.2.1/24 on kvp1
#   <run>-dev   the emulated devices        198.18.1.10-19/24 on kvd0, 198.18.2.10-19/24 on kvd1
#
# kvp0-kvd0 and kvp1-kvd1 are veth pairs created inside the namespaces, so
# nothing is added to the machine's own network, and neither namespace has a
# route anywhere else: whatever the tests send stays between the two.
# Everything is removed on exit, after a failure too; namespaces left behind
# by an earlier run that was killed are removed first.
#
# Usage: run_in_namespaces.sh TEST_BINARY EMULATOR [test arguments...]
# Exit status: the test's; 77 (skipped) without root or ip, except under
# CI=true, where that is a failure.

set -u

if [ $# -lt 2 ]; then
    echo "usage: $0 TEST_BINARY EMULATOR [test arguments...]" >&2
    exit 2
fi
test_binary=$1
emulator=$2
shift 2

prefix=kve2e

unavailable() {
    if [ "${CI:-}" = true ]; then
        echo "e2e: $1; CI=true, so this is a failure, not a skip" >&2
        exit 1
    fi
    echo "e2e: SKIPPED: $1" >&2
    exit 77
}

[ "$(id -u)" = 0 ] || unavailable "creating network namespaces needs root"
command -v ip >/dev/null 2>&1 || unavailable "the ip command (iproute2) is not installed"

remove_namespace() {
    local ns=$1 pids
    pids=$(ip netns pids "$ns" 2>/dev/null)
    if [ -n "$pids" ]; then
        kill $pids 2>/dev/null
        for _ in 1 2 3 4 5 6 7 8 9 10; do
            pids=$(ip netns pids "$ns" 2>/dev/null)
            [ -z "$pids" ] && break
            sleep 0.2
        done
        [ -n "$pids" ] && kill -9 $pids 2>/dev/null
    fi
    ip netns del "$ns" 2>/dev/null
}

# Names are <prefix>-<pid of the script>-<role>; a namespace whose script is
# gone was left by a run that was killed before its trap could run.
for ns in $(ip netns list 2>/dev/null | awk '{print $1}' | grep "^${prefix}-[0-9]*-" || true); do
    owner=${ns#"${prefix}"-}
    owner=${owner%%-*}
    if ! kill -0 "$owner" 2>/dev/null; then
        echo "e2e: removing namespace $ns left by an earlier run" >&2
        remove_namespace "$ns"
    fi
done

run=${prefix}-$$
prog=${run}-prog
dev=${run}-dev

cleanup() {
    remove_namespace "$prog"
    remove_namespace "$dev"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

set -e
ip netns add "$prog"
ip netns add "$dev"
for ns in "$prog" "$dev"; do
    # IPv6 would only add router solicitations and duplicate-address probes.
    ip netns exec "$ns" sysctl -qw net.ipv6.conf.all.disable_ipv6=1 net.ipv6.conf.default.disable_ipv6=1
    ip -n "$ns" link set lo up
done
for net in 1 2; do
    link=$((net - 1))
    ip -n "$prog" link add "kvp$link" type veth peer name "kvd$link" netns "$dev"
    ip -n "$prog" addr add "198.18.$net.1/24" dev "kvp$link"
    for host in $(seq 10 19); do
        ip -n "$dev" addr add "198.18.$net.$host/24" dev "kvd$link"
    done
    ip -n "$prog" link set "kvp$link" up
    ip -n "$dev" link set "kvd$link" up
done
set +e

ip netns exec "$prog" env QT_QPA_PLATFORM=offscreen KORVANE_E2E_DEVICE_NS="$dev" KORVANE_E2E_EMULATOR="$emulator" \
    "$test_binary" "$@"
