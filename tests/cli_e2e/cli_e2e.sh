#!/usr/bin/env bash
# End-to-end tests of the command-line tool against the device emulator, in
# network namespaces of their own:
#
#   <run>-prog   the tool           198.18.1.1/24 on kcp0, 198.18.3.1/24 on kcp1
#   <run>-dev    emulated devices   198.18.1.10-.49/24 on kcd0
#   <run>-rtr    a router           198.18.3.254/24 on kcr0, 198.18.4.254/24 on kcr1
#   <run>-far    devices behind it  198.18.4.10-.19/24 on kcf0
#
# With own_link_args, the emulator gives each device a link of its own on
# kcd0 instead (the switch), so the tool's ARP decides who hears a unicast;
# such devices take addresses that kcd0 does not hold (198.18.1.50 and up,
# or another network).
#
# The tool reaches 198.18.4.0/24 only through the router, which forwards
# between its two networks; nothing has a route anywhere else. Everything is
# removed on exit, namespaces left by a killed earlier run first.
#
# Usage: cli_e2e.sh KORVANE EMULATOR CASE
# KORVANE may be the Windows build (korvane.exe with its DLLs beside it): it
# then runs under wine, with a wine prefix for each namespace it runs in
# (tests/support/wine_run.sh), and keeps its files in that prefix.
# Exit status: the case's; 77 (skipped) without root or ip, except under
# CI=true, where that is a failure.

set -u

source "$(dirname "$0")/../support/namespaces.sh"
source "$(dirname "$0")/../support/failures.sh"
ns_usage 3 "$0 KORVANE EMULATOR CASE" "$@"
korvane=$(realpath "$1")
emulator=$(realpath "$2")
case_name=$3

prefix=$(ns_prefix kvcli)
ns_require "cli e2e" jq
ns_begin "$prefix" stop_wine
prog=${run}-prog
dev=${run}-dev
rtr=${run}-rtr
far=${run}-far
# The tool's own Chinese whatever the caller's locale, and the addresses that
# scan keeps for the shell completions kept here, not in the caller's home.
export LC_ALL=C.UTF-8 XDG_CACHE_HOME="$work/cache"
# The tool records every change: here, not in root's home.
export XDG_STATE_HOME="$work/state"
changes="$XDG_STATE_HOME/korvane/changes.jsonl"

wine_run=$(realpath "$(dirname "$0")/../support/wine_run.sh")
if [[ $korvane == *.exe ]]; then
    export KORVANE_WINE_ROOT="$work/wine"
    # Without the XDG variables: where Windows keeps them by default.
    printf '#!/bin/bash\nexec env -u XDG_CACHE_HOME -u XDG_STATE_HOME bash %q %q "$@"\n' "$wine_run" "$korvane" >"$work/korvane"
    chmod +x "$work/korvane"
    korvane="$work/korvane"
fi

stop_wine() {
    [ -n "${KORVANE_WINE_ROOT:-}" ] && bash "$wine_run" --stop-all
}

set -e
ns_add "$prog" "$dev" "$rtr" "$far"
ns_network "$prog" kcp0 198.18.1.1/24 "$dev" kcd0 198.18.1 10 49
ns_veth "$prog" kcp1 "$rtr" kcr0
ns_address "$prog" kcp1 198.18.3.1/24
ns_address "$rtr" kcr0 198.18.3.254/24
ns_network "$rtr" kcr1 198.18.4.254/24 "$far" kcf0 198.18.4 10 19
ns_forward "$rtr"
ns_route "$prog" 198.18.4.0/24 via 198.18.3.254
ns_route "$far" default via 198.18.4.254
if [ -n "${KORVANE_WINE_ROOT:-}" ]; then
    # Windows keeps both the addresses and the change log in AppData\Local.
    local_data="$KORVANE_WINE_ROOT/ns-$(ip netns exec "$prog" stat -L -c %i /proc/self/ns/net)/drive_c/users/$(id -un)/AppData/Local"
    export XDG_CACHE_HOME="$local_data" XDG_STATE_HOME="$local_data"
    changes="$XDG_STATE_HOME/korvane/changes.jsonl"
fi
set +e

# Helpers for the cases ------------------------------------------------------

# korvane inside the tool's namespace; stdout to $work/out, stderr to $work/err.
kv() {
    ip netns exec "$prog" "$korvane" "$@" >"$work/out" 2>"$work/err"
    status=$?
    return 0
}

expect_status() {
    if [ "$status" != "$1" ]; then
        fail "$2: exit status $status, expected $1"
        echo "--- stdout" >&2; cat "$work/out" >&2
        echo "--- stderr" >&2; cat "$work/err" >&2
    fi
}

expect_in() {  # FILE TEXT WHAT
    grep -qF -- "$2" "$1" || { fail "$3: '$2' not in $(basename "$1")"; cat "$1" >&2; }
}

# start_devices NAMESPACE DUMPFILE ARGS...: the emulator, until its ready line.
start_devices() {
    local ns=$1 dump=$2
    shift 2
    ns_emulator_start "$ns" "$dump" "$emulator" "$@" || { fail "the emulator did not start"; return 1; }
}

# dump_devices DUMPFILE: makes that emulator write its state, waits for it.
dump_devices() {
    ns_emulator_dump "$1" || fail "no dump in $1"
}

# device_command DUMPFILE LINE: one console command of that emulator.
device_command() {
    ns_emulator_command "$1" "$2" >/dev/null || fail "emulator command '$2' failed"
}

# own_link_args: the emulator's options for devices on links of their own,
# hanging from kcd0 (the switch that kcp0 is plugged into).
own_link_args() {
    ns_own_link_args "$prog" kcp0 kcd0
}

devices_args() {  # FIRST LAST [NET]: --device arguments
    local net=${3:-1}
    for host in $(seq "$1" "$2"); do
        printf -- '--device 198.18.%s.%s/24 ' "$net" "$host"
    done
}

source "$(dirname "$0")/cases.sh"

if ! declare -F "case_$case_name" >/dev/null; then
    echo "no such case: $case_name" >&2
    exit 2
fi
"case_$case_name"
[ "$failures" = 0 ] && echo "PASS: $case_name" && exit 0
exit 1
