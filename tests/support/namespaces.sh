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
#   ns_begin PREFIX [HOOK]        a run of a script's own: ns_sweep PREFIX,
#                                 $run (PREFIX-<pid>) to name its namespaces
#                                 after, a folder $work; on exit runs HOOK,
#                                 removes $work, then as ns_trap
#   ns_add NAME...                makes namespaces
#   ns_remove NAME                stops what runs inside one and removes it
#
# Links between them (every link is made inside the namespaces, never in the
# machine's own):
#   ns_veth NS_A IF_A NS_B IF_B   a veth pair from NS_A to NS_B, both ends up
#   ns_address NS IF ADDRESS/PREFIX...
#                                 addresses on an interface
#   ns_addresses NS IF NET FIRST LAST [PREFIX]
#                                 NET.FIRST .. NET.LAST/PREFIX (default 24) on
#                                 an interface, in one batch
#   ns_network NS_A IF_A ADDRESS/PREFIX NS_B IF_B NET FIRST LAST
#                                 a veth pair from NS_A (ADDRESS on IF_A) to
#                                 NS_B, with NET.FIRST .. NET.LAST/24 on IF_B
#   ns_route NS ROUTE...          a route ("198.18.4.0/24 via 198.18.3.254")
#   ns_forward NS                 NS forwards between its networks (a router)
#   ns_mac NS IF                  the Ethernet address of an interface
#   ns_neighbour NS ADDRESS       the MAC that NS's neighbour table holds for
#                                 ADDRESS (nothing when it holds none)
#   ns_send NS ADDRESS PORT HEX   one UDP datagram (bytes in hex, "010A0000")
#                                 from NS to ADDRESS:PORT, by unicast
#
# A switch of devices on links of their own, where the program's ARP
# decides which of several devices on one address a unicast reaches (the
# emulator's --own-link):
#   ns_switch PROG IF_PROG ADDRESS/PREFIX DEV PORT
#                                 a veth from PROG (ADDRESS on IF_PROG) to DEV,
#                                 whose end PORT is the switch: the emulator,
#                                 started in DEV with the arguments that
#                                 ns_own_link_args prints, hangs one macvlan
#                                 per device from PORT
#   ns_own_link_args PROG IF_PROG PORT
#                                 "--own-link PORT --neighbour A=MAC" for
#                                 every address A of IF_PROG: the devices know
#                                 the program's MAC and never send ARP on
#                                 their own, so its neighbour entries change
#                                 only when it asks or a device is told to
#                                 (the emulator's announce and ask commands)
#
# The emulator in a namespace, driven from a script (STATE is a file name;
# STATE.log gets its output, STATE.in is its standard input):
#   ns_emulator_start NS STATE EMULATOR ARG...
#                                 starts it, waits for its ready line
#   ns_emulator_dump STATE        makes it write its state as JSON to STATE
#   ns_emulator_command STATE LINE
#                                 one console command ("announce 02:4B:..."),
#                                 prints its one-line answer; status 1 unless
#                                 it is "ok ..."
#
# Example: two devices on one address, each on its own link.
#   ns_add "$prog" "$dev"
#   ns_switch "$prog" p0 198.18.1.1/24 "$dev" s0
#   ns_emulator_start "$dev" "$work/devices.json" "$emulator" \
#       $(ns_own_link_args "$prog" p0 s0) --device 198.18.1.250 --shared 198.18.1.250=1
#   ns_neighbour "$prog" 198.18.1.250       # empty until the program asks
#   ns_emulator_command "$work/devices.json" "announce 02:4B:..."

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

ns_work_hook=

ns_remove_work() {
    [ -n "$ns_work_hook" ] && "$ns_work_hook"
    rm -rf "$work"
}

ns_begin() {  # PREFIX [HOOK]
    ns_sweep "$1"
    run=$1-$$
    work=$(mktemp -d)
    ns_work_hook=${2:-}
    ns_trap ns_remove_work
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

ns_veth() {  # NS_A IF_A NS_B IF_B
    ip -n "$1" link add "$2" type veth peer name "$4" netns "$3" || return 1
    ip -n "$1" link set "$2" up && ip -n "$3" link set "$4" up
}

ns_address() {  # NS IF ADDRESS/PREFIX...
    local ns=$1 interface=$2 address
    shift 2
    for address in "$@"; do
        ip -n "$ns" addr add "$address" dev "$interface" || return 1
    done
}

ns_addresses() {  # NS IF NET FIRST LAST [PREFIX]
    local host
    for host in $(seq "$4" "$5"); do
        echo "addr add $3.$host/${6:-24} dev $2"
    done | ip -n "$1" -batch -
}

ns_network() {  # NS_A IF_A ADDRESS/PREFIX NS_B IF_B NET FIRST LAST
    ns_veth "$1" "$2" "$4" "$5" && ns_address "$1" "$2" "$3" && ns_addresses "$4" "$5" "$6" "$7" "$8"
}

ns_route() {  # NS ROUTE...
    local ns=$1
    shift
    ip -n "$ns" route add "$@"
}

ns_forward() {  # NS
    ip netns exec "$1" sysctl -qw net.ipv4.ip_forward=1
}

ns_mac() {  # NS IF
    ip -n "$1" -br link show dev "$2" | awk '{print toupper($3)}'
}

ns_neighbour() {  # NS ADDRESS
    ip -n "$1" neigh show "$2" | awk '{for (i = 1; i < NF; i++) if ($i == "lladdr") print toupper($(i + 1))}' | head -1
}

ns_send() {  # NS ADDRESS PORT HEX
    local escaped
    escaped=$(sed 's/../\\x&/g' <<<"$4")
    # dd makes the bytes one write, so one datagram.
    ip netns exec "$1" bash -c "printf '$escaped' | dd bs=$((${#4} / 2)) count=1 iflag=fullblock status=none >/dev/udp/$2/$3"
}

ns_switch() {  # PROG IF_PROG ADDRESS/PREFIX DEV PORT
    ns_veth "$1" "$2" "$4" "$5" && ns_address "$1" "$2" "$3"
}

ns_own_link_args() {  # PROG IF_PROG PORT
    local mac address
    mac=$(ns_mac "$1" "$2")
    printf -- '--own-link %s' "$3"
    for address in $(ip -n "$1" -4 -br addr show dev "$2" | awk '{for (i = 3; i <= NF; i++) print $i}'); do
        printf -- ' --neighbour %s=%s' "${address%/*}" "$mac"
    done
    echo
}

declare -A ns_emulator_pid=()

ns_emulator_start() {  # NS STATE EMULATOR ARG...
    local ns=$1 state=$2 emulator=$3 keep
    shift 3
    rm -f "$state.in"
    mkfifo "$state.in"
    ip netns exec "$ns" "$emulator" --dump "$state" "$@" <"$state.in" >"$state.log" 2>&1 &
    ns_emulator_pid[$state]=$!
    exec {keep}>"$state.in"  # keeps the emulator's standard input open
    for _ in $(seq 1 100); do
        grep -q '^ready' "$state.log" 2>/dev/null && return 0
        kill -0 "${ns_emulator_pid[$state]}" 2>/dev/null || break
        sleep 0.1
    done
    echo "$ns_who: the emulator did not start:" >&2
    cat "$state.log" >&2
    return 1
}

ns_emulator_dump() {  # STATE
    rm -f "$1"
    kill -USR1 "${ns_emulator_pid[$1]}"
    for _ in $(seq 1 100); do
        [ -s "$1" ] && jq -e . "$1" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    echo "$ns_who: no state in $1" >&2
    return 1
}

ns_emulator_command() {  # STATE LINE
    local state=$1 before answer
    # Answers are the lines that start with "ok" or "error:"; count them first.
    before=$(grep -cE '^(ok|error:)' "$state.log")
    echo "$2" >"$state.in"
    for _ in $(seq 1 100); do
        answer=$(grep -E '^(ok|error:)' "$state.log" | sed -n "$((before + 1))p")
        if [ -n "$answer" ]; then
            echo "$answer"
            [ "${answer%% *}" = ok ]
            return
        fi
        sleep 0.05
    done
    echo "$ns_who: no answer to '$2'" >&2
    return 1
}
