# Network namespaces for the programs that use the real UDP link: sourced by
# the end-to-end tests and the site-scale benchmarks, never run by itself.
#
# Namespaces are named <prefix>-<pid of the script>-<role>, so that a run can
# tell its own from those of a run that was killed before its trap could run.
# Each namespace gets IPv6 switched off (it would only add router
# solicitations and duplicate-address probes) and its loopback up; it has no
# route anywhere until the script adds veth pairs between its namespaces, so
# whatever is sent stays between them.
#
#   ns_usage COUNT USAGE ARG...   the script's arguments: at least COUNT of
#                                 them, or the usage ("$0 ...") and exit 2
#   ns_prefix BASE                the prefix of a script's namespaces: BASE,
#                                 after $KORVANE_NS_PREFIX when that is set
#                                 (to tell apart checkouts on one machine)
#   ns_require WHO [COMMAND...]   root, ip and these commands, or exit 77
#                                 (skipped); under CI=true that is a failure
#   ns_sweep PREFIX               removes namespaces left by killed runs
#   ns_trap [HOOK]                on exit runs HOOK, then removes every
#                                 namespace ns_add made; INT, TERM and HUP exit
#   ns_add NAME...                makes namespaces
#   ns_remove NAME                stops what runs inside one and removes it

ns_who=namespaces
ns_added=()
ns_hook=

ns_usage() {  # COUNT USAGE ARG...
    local count=$1 usage=$2
    shift 2
    if [ $# -lt "$count" ]; then
        echo "usage: $usage" >&2
        exit 2
    fi
}

ns_prefix() {  # BASE
    echo "${KORVANE_NS_PREFIX:-}$1"
}

ns_unavailable() {  # REASON
    if [ "${CI:-}" = true ]; then
        echo "$ns_who: $1; CI=true, so this is a failure, not a skip" >&2
        exit 1
    fi
    echo "$ns_who: SKIPPED: $1" >&2
    exit 77
}

ns_require() {  # WHO [COMMAND...]
    ns_who=$1
    shift
    [ "$(id -u)" = 0 ] || ns_unavailable "creating network namespaces needs root"
    command -v ip >/dev/null 2>&1 || ns_unavailable "the ip command (iproute2) is not installed"
    local command
    for command in "$@"; do
        command -v "$command" >/dev/null 2>&1 || ns_unavailable "$command is not installed"
    done
}

ns_remove() {  # NAME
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

ns_sweep() {  # PREFIX
    local prefix=$1 ns owner
    for ns in $(ip netns list 2>/dev/null | awk '{print $1}' | grep "^${prefix}-[0-9]*-" || true); do
        owner=${ns#"${prefix}"-}
        owner=${owner%%-*}
        if ! kill -0 "$owner" 2>/dev/null; then
            echo "$ns_who: removing namespace $ns left by an earlier run" >&2
            ns_remove "$ns"
        fi
    done
}

ns_on_exit() {
    [ -n "$ns_hook" ] && "$ns_hook"
    local ns
    for ns in "${ns_added[@]}"; do
        ns_remove "$ns"
    done
}

ns_trap() {  # [HOOK]
    ns_hook=${1:-}
    trap ns_on_exit EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    trap 'exit 129' HUP
}

ns_add() {  # NAME...
    local ns
    for ns in "$@"; do
        ip netns add "$ns" || return 1
        ns_added+=("$ns")
        ip netns exec "$ns" sysctl -qw net.ipv6.conf.all.disable_ipv6=1 net.ipv6.conf.default.disable_ipv6=1 || return 1
        ip -n "$ns" link set lo up || return 1
    done
}
