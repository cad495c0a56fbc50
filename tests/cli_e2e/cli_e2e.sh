#!/usr/bin/env bash
# End-to-end tests of the command-line tool against the device emulator, in
# network namespaces of their own:
#
#   <run>-prog   the tool           198.18.1.1/24 on kcp0, 198.18.3.1/24 on kcp1
#   <run>-dev    emulated devices   198.18.1.10-.49/24 on kcd0
#   <run>-rtr    a router           198.18.3.254/24 on kcr0, 198.18.4.254/24 on kcr1
#   <run>-far    devices behind it  198.18.4.10-.19/24 on kcf0
#
# The tool reaches 198.18.4.0/24 only through the router, which forwards
# between its two networks; nothing has a route anywhere else. Everything is
# removed on exit, namespaces left by a killed earlier run first.
#
# Usage: cli_e2e.sh KORVANE EMULATOR CASE
# Exit status: the case's; 77 (skipped) without root or ip, except under
# CI=true, where that is a failure.

set -u

source "$(dirname "$0")/../support/namespaces.sh"
ns_usage 3 "$0 KORVANE EMULATOR CASE" "$@"
korvane=$(realpath "$1")
emulator=$(realpath "$2")
case_name=$3

prefix=$(ns_prefix kvcli)
ns_require "cli e2e" jq
ns_sweep "$prefix"

run=${prefix}-$$
prog=${run}-prog
dev=${run}-dev
rtr=${run}-rtr
far=${run}-far
work=$(mktemp -d)
# The tool's own Chinese whatever the caller's locale, and the addresses that
# scan keeps for the shell completions kept here, not in the caller's home.
export LC_ALL=C.UTF-8 XDG_CACHE_HOME="$work/cache"
# The tool records every change: here, not in root's home.
export XDG_STATE_HOME="$work/state"
changes="$XDG_STATE_HOME/korvane/changes.jsonl"

remove_work() {
    rm -rf "$work"
}
ns_trap remove_work

set -e
ns_add "$prog" "$dev" "$rtr" "$far"
ip -n "$prog" link add kcp0 type veth peer name kcd0 netns "$dev"
ip -n "$prog" addr add 198.18.1.1/24 dev kcp0
for host in $(seq 10 49); do
    ip -n "$dev" addr add "198.18.1.$host/24" dev kcd0
done
ip -n "$prog" link add kcp1 type veth peer name kcr0 netns "$rtr"
ip -n "$prog" addr add 198.18.3.1/24 dev kcp1
ip -n "$rtr" addr add 198.18.3.254/24 dev kcr0
ip -n "$rtr" link add kcr1 type veth peer name kcf0 netns "$far"
ip -n "$rtr" addr add 198.18.4.254/24 dev kcr1
for host in $(seq 10 19); do
    ip -n "$far" addr add "198.18.4.$host/24" dev kcf0
done
for pair in "$prog kcp0" "$prog kcp1" "$dev kcd0" "$rtr kcr0" "$rtr kcr1" "$far kcf0"; do
    set -- $pair
    ip -n "$1" link set "$2" up
done
ip netns exec "$rtr" sysctl -qw net.ipv4.ip_forward=1
ip -n "$prog" route add 198.18.4.0/24 via 198.18.3.254
ip -n "$far" route add default via 198.18.4.254
set +e

# Helpers for the cases ------------------------------------------------------

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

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

declare -A emulator_pid=()
# start_devices NAMESPACE DUMPFILE ARGS...: the emulator, until its ready line.
start_devices() {
    local ns=$1 dump=$2 keep
    shift 2
    local fifo="$dump.in"
    mkfifo "$fifo"
    ip netns exec "$ns" "$emulator" --dump "$dump" "$@" <"$fifo" >"$dump.log" 2>&1 &
    emulator_pid[$dump]=$!
    exec {keep}>"$fifo"  # keeps the emulator's standard input open
    for _ in $(seq 1 100); do
        grep -q '^ready' "$dump.log" 2>/dev/null && return 0
        sleep 0.1
    done
    echo "emulator did not start:" >&2
    cat "$dump.log" >&2
    return 1
}

# dump_devices DUMPFILE: makes that emulator write its state, waits for it.
dump_devices() {
    rm -f "$1"
    kill -USR1 "${emulator_pid[$1]}"
    for _ in $(seq 1 100); do
        [ -s "$1" ] && jq -e . "$1" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    fail "no dump in $1"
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
