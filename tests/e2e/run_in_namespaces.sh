#!/usr/bin/env bash
# Runs an end-to-end test binary inside network namespaces of its own:
#
#   <run>-prog  the program under test      198.18.1.1/24 on kvp0, 198.18.2.1/24 on kvp1
#   <run>-dev   the emulated devices        198.18.1.10-19/24 on kvd0, 198.18.2.10-19/24 on kvd1
#
# KORVANE_E2E_OWN_LINK holds the emulator's options that put the devices on
# links of their own on kvd0 (--own-link kvd0 --neighbour 198.18.1.1=MAC).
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

source "$(dirname "$0")/../support/namespaces.sh"
ns_usage 2 "$0 TEST_BINARY EMULATOR [test arguments...]" "$@"
test_binary=$1
emulator=$2
shift 2

prefix=$(ns_prefix kve2e)
ns_require e2e
ns_begin "$prefix"
prog=${run}-prog
dev=${run}-dev

set -e
ns_add "$prog" "$dev"
for net in 1 2; do
    link=$((net - 1))
    ns_network "$prog" "kvp$link" "198.18.$net.1/24" "$dev" "kvd$link" "198.18.$net" 10 19
done
set +e

# The emulator's options for devices on links of their own hanging from kvd0
# (ARP decides who hears a unicast), for a test to add to its --device options.
own_link=$(ns_own_link_args "$prog" kvp0 kvd0)
ip netns exec "$prog" env QT_QPA_PLATFORM=offscreen KORVANE_E2E_DEVICE_NS="$dev" KORVANE_E2E_EMULATOR="$emulator" \
    KORVANE_E2E_OWN_LINK="$own_link" \
    "$test_binary" "$@"
