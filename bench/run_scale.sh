#!/usr/bin/env bash
# Site-scale benchmarks over real UDP, inside network namespaces of their own:
#
#   <run>-prog  the program side     198.18.0.1/19 on kvp0
#   <run>-dev   the emulated devices  198.18.1.1 upwards, /19, on kvd0
#
# kvp0-kvd0 is a veth pair created inside the namespaces; neither namespace
# has a route anywhere else, so nothing leaves them. Both are removed on exit.
#
# What it runs and prints as tables:
#   floors  two bare C receivers (recvmmsg) doing the 37-request read: one
#           that drains the socket the moment a datagram arrives, and one
#           that waits 1 ms after each drain so a burst is taken in a few
#           batches (the cheapest receiver that still answers within a
#           millisecond)
#   window  the real window doing the same read (CPU, kernel drops, complete
#           records, pop-up timings, memory, where the time goes per
#           datagram), offscreen and on a display (Xvfb in the program's
#           namespace, Qt's xcb platform), and built for Windows under wine
#           on that display (Qt's windows platform; see "Under wine" below);
#           receivers and windows alternate, nine rounds per size, medians
#           shown
#   startup the window shown against an empty Qt window drawing the same
#           fonts, alternating, medians: as whole processes, and as each
#           process times itself from main()
#   scan    `korvane scan` of 1000 devices against the protocol's floor (37
#           requests 40 ms apart, then --wait) and against the bare receiver
#           doing that exchange (--scan-wait-ms), both timed as whole
#           processes, alternating
#   apply   `korvane apply` of a plan for every device, clean and with 10% of
#           write datagrams lost
#
# Under wine: bench/korvane_window_read_bench.exe of a Windows build (the
# one of scripts/build-windows.sh, which builds it), started through
# tests/support/wine_run.sh inside the program's namespace, so that its wine
# prefix and wineserver are that namespace's own and its broadcasts go out
# on kvp0. A wine program's socket calls go through its wineserver, another
# process: the CPU of the read under wine is the program's own
# (GetProcessTimes, which wine takes from Linux's account of the process,
# checked against its /proc/PID/stat) plus the wineserver's over the same
# span (its /proc/PID/stat, read by the program at the read's start and
# end). Wine's other processes of the prefix (services, explorer) are not
# counted: they take no part in a read.
#
# Usage: [RUN_SCALE_PREFIX=NAME] bench/run_scale.sh [--smoke] [--build DIR] [--wine DIR] [--read-only]
#   --smoke      200 devices, one round of each, for CI: checks that everything still runs
#   --build      the build folder with the benchmarks (default build-rel)
#   --wine       the Windows build folder (default build-win, when it has the benchmark)
#   --read-only  the window's read only: no startup, scan or apply
# Exit status: 0 when every run heard every device whole, 1 otherwise; 77
# (skipped) without root or ip, except under CI=true, where that is a failure.
# Without Xvfb the reads on a display and under wine are left out (a failure
# under CI=true); without a Windows build (or wine) the read under wine is.

set -u

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-rel
wine_build=$root/build-win
smoke=false
read_only=false
while [ $# -gt 0 ]; do
    case $1 in
    --smoke) smoke=true ;;
    --build) build=$2; shift ;;
    --wine) wine_build=$2; shift ;;
    --read-only) read_only=true ;;
    *) echo "usage: $0 [--smoke] [--build DIR] [--wine DIR] [--read-only]" >&2; exit 2 ;;
    esac
    shift
done
wine_bench=$wine_build/bench/korvane_window_read_bench.exe
wine_run=$root/tests/support/wine_run.sh

emulator=$build/tools/korvane-device-emulator
floor=$build/bench/korvane_floor_receiver
window=$build/bench/korvane_window_read_bench
korvane=$build/cli/korvane
apply_bench=$build/bench/korvane_apply_bench
for tool in "$emulator" "$floor" "$window"; do
    if [ ! -x "$tool" ]; then
        echo "run_scale: $tool is missing; build it first:" >&2
        echo "  cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release && cmake --build build-rel" >&2
        exit 2
    fi
done
source "$root/tests/support/namespaces.sh"
ns_require run_scale

if $smoke; then
    # size:emulator options
    profiles=("200:--burst")
    pairs=1
    startups=1
    scans=1
    apply_devices=200
else
    profiles=("1000:--burst" "1000:--bulk --jitter 5" "4000:--burst" "4000:--bulk --jitter 5")
    # On a shared VM a single round moves by a fifth or more either way (the
    # waiting receiver's own rounds of one run range from 30 to 45 ms at 1000
    # devices): the medians need a good few.
    pairs=9
    # A start takes a tenth of a second, and two of them differ by as much
    # as the window's whole extra cost: many rounds, since they are cheap.
    startups=41
    scans=3
    apply_devices=1000
fi
scan_wait=1
startup=$build/bench/korvane_startup_bench
most=0
for profile in "${profiles[@]}"; do
    n=${profile%%:*}
    [ "$n" -gt "$most" ] && most=$n
done
[ "$apply_devices" -gt "$most" ] && most=$apply_devices

# RUN_SCALE_PREFIX names the namespaces (default kvscale), for runs side by side.
prefix=${RUN_SCALE_PREFIX:-kvscale}
run=${prefix}-$$
prog=${run}-prog
dev=${run}-dev
work=$(mktemp -d)
emulator_pid=
xvfb_pid=

stop_and_remove_work() {
    stop_emulator
    [ -d "$work/wine" ] && KORVANE_WINE_ROOT="$work/wine" bash "$wine_run" --stop-all
    stop_display
    rm -rf "$work"
}
ns_trap stop_and_remove_work
ns_sweep "$prefix"

ip_to_int() {
    local IFS=.
    set -- $1
    echo $(( ($1 << 24) | ($2 << 16) | ($3 << 8) | $4 ))
}
int_to_ip() {
    echo "$(( ($1 >> 24) & 255 )).$(( ($1 >> 16) & 255 )).$(( ($1 >> 8) & 255 )).$(( $1 & 255 ))"
}

first_device=198.18.1.1
broadcast=198.18.31.255
last_device() { int_to_ip $(( $(ip_to_int $first_device) + $1 - 1 )); }

set -e
ns_add "$prog" "$dev"
ns_veth "$prog" kvp0 "$dev" kvd0
ns_address "$prog" kvp0 198.18.0.1/19
start=$(ip_to_int $first_device)
# Every device address, one per line.
awk -v start="$start" -v n="$most" 'BEGIN {
    for (i = 0; i < n; i++) { a = start + i; printf "%d.%d.%d.%d\n", int(a / 16777216) % 256, int(a / 65536) % 256, int(a / 256) % 256, a % 256 } }' >"$work/devices"
sed 's|.*|addr add &/19 dev kvd0|' "$work/devices" >"$work/addresses"
ip -n "$dev" -batch "$work/addresses"
# Unicast to a thousand devices needs a thousand neighbour entries; the
# machine-wide table holds 1024 that may be resolved, so they are given.
mac=$(ip -n "$dev" -o link show kvd0 | sed -n 's/.*link\/ether \([0-9a-f:]*\).*/\1/p')
sed "s|.*|neigh replace & lladdr $mac dev kvp0 nud permanent|" "$work/devices" >"$work/neighbours"
ip -n "$prog" -batch "$work/neighbours"
set +e

# Udp RcvbufErrors of the program's namespace: datagrams the system had no
# room for. (InErrors counts those too, but also the window's own broadcasts
# coming back, which its socket filter drops on purpose.)
udp_drops() {
    ip netns exec "$prog" cat /proc/net/snmp | awk '
        /^Udp:/ { if (!h) { for (i = 2; i <= NF; i++) col[$i] = i; h = 1 } else { print $col["RcvbufErrors"] } }'
}
# Udp OutDatagrams + SndbufErrors of the devices' namespace.
udp_sent() {
    ip netns exec "$dev" cat /proc/net/snmp | awk '
        /^Udp:/ { if (!h) { for (i = 2; i <= NF; i++) col[$i] = i; h = 1 } else { print $col["OutDatagrams"], $col["SndbufErrors"] } }'
}

start_emulator() {
    local n=$1
    shift
    ip netns exec "$dev" "$emulator" --devices "$first_device-$(last_device "$n")/19" "$@" >"$work/emulator.out" 2>"$work/emulator.err" &
    emulator_pid=$!
    for _ in $(seq 1 300); do
        grep -q '^ready' "$work/emulator.out" 2>/dev/null && return 0
        kill -0 "$emulator_pid" 2>/dev/null || break
        sleep 0.1
    done
    echo "run_scale: the emulator did not start:" >&2
    cat "$work/emulator.err" >&2
    exit 1
}

stop_emulator() {
    if [ -n "$emulator_pid" ]; then
        kill "$emulator_pid" 2>/dev/null
        wait "$emulator_pid" 2>/dev/null
        emulator_pid=
    fi
}

# A display for the window's read as users run it: Xvfb inside the program's
# namespace, listening on no network, on a display number it finds free.
display=
display_note=
start_display() {
    if ! command -v Xvfb >/dev/null 2>&1; then
        [ "${CI:-}" = true ] && { echo "run_scale: Xvfb is not installed; CI=true, so this is a failure" >&2; exit 1; }
        display_note="Xvfb is not installed: the read on a display was left out"
        return
    fi
    : >"$work/display"
    ip netns exec "$prog" Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1280x1024x24 3>"$work/display" \
        >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 1 100); do
        [ -s "$work/display" ] && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
    done
    if [ ! -s "$work/display" ]; then
        echo "run_scale: Xvfb did not start:" >&2
        cat "$work/xvfb.log" >&2
        exit 1
    fi
    display=:$(head -n 1 "$work/display")
}

stop_display() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
        xvfb_pid=
    fi
}

field() { sed -n "s/.*\b$1=\([^ ]*\).*/\1/p" <<<"$2"; }

# The read under wine: the Windows build's benchmark, its DLLs from the
# build's Qt and MinGW, a prefix of this run's in the program's namespace
# (a copy of the Windows stage's template, with its fonts, when there is
# one), and that prefix's wineserver, found by its namespace.
wine_note=
wine_env=()
start_wine() {
    if [ -z "$display" ]; then
        wine_note="no display: the read under wine was left out"
        return
    fi
    if [ ! -f "$wine_bench" ] || ! command -v wine >/dev/null 2>&1; then
        wine_note="no Windows build with $wine_bench (scripts/build-windows.sh) or no wine: the read under wine was left out"
        return
    fi
    local qt
    qt=$(sed -n 's/^KORVANE_WINDOWS_QT:[A-Z]*=//p' "$wine_build/CMakeCache.txt")
    wine_env=(KORVANE_WINE_ROOT="$work/wine" QT_QPA_PLATFORM=windows DISPLAY="$display"
        KORVANE_WINE_DLL_DIRS="$qt/bin:/usr/lib/gcc/x86_64-w64-mingw32/12-posix:/usr/x86_64-w64-mingw32/lib")
    local template=$wine_build/wine-template
    if [ ! -d "$template" ]; then
        template=$work/wine-template
        bash "$root/tests/support/make_wine_prefix.sh" "$template"
    fi
    wine_env+=(KORVANE_WINE_TEMPLATE="$template")
    # Makes the prefix and starts its server.
    ip netns exec "$prog" env "${wine_env[@]}" bash "$wine_run" cmd /c exit >/dev/null 2>&1
    local inside server=
    inside=$(ip netns exec "$prog" stat -L -c %i /proc/self/ns/net)
    for comm in /proc/[0-9]*/comm; do
        case $(cat "$comm" 2>/dev/null) in wineserver*) ;; *) continue ;; esac
        local pid=${comm#/proc/}
        pid=${pid%/comm}
        [ "$(stat -L -c %i "/proc/$pid/ns/net" 2>/dev/null)" = "$inside" ] && server=$pid
    done
    if [ -z "$server" ]; then
        echo "run_scale: no wineserver in $prog after starting wine" >&2
        exit 1
    fi
    wine_env+=(KORVANE_WINESERVER_STAT="Z:/proc/$server/stat" KORVANE_CLOCK_TICKS="$(getconf CLK_TCK)")
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

failed=0
declare -a rows
wine_rows=()
breakdown=
paints=
start_display
start_wine
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for profile in "${profiles[@]}"; do
    n=${profile%%:*}
    options=${profile#*:}
    expect=$((n * 37))
    start_emulator "$n" $options
    floor_cpus=() gathered_cpus=() window_cpus=() ratios=() gathered_ratios=() drops=0 burst_note= complete=yes
    xcb_cpus=() xcb_ratios=() w='' x=''
    wine_cpus=() wineserver_cpus=() wine_ratios=() wine_checks=() v=''
    # Rounds in which a bare receiver missed replies: they are left out of
    # its medians and said under the table, but say nothing of the window.
    receiver_missed=0
    popup_open=- popup_choose=- rss_idles=() rss_growths=() burst_ms=()
    for ((pair = 1; pair <= pairs; pair++)); do
        # The receiver that waits 1 ms after each drain.
        g=$(ip netns exec "$prog" "$floor" --broadcast $broadcast --expect $expect --quiet-ms 1000 --gather-ms 1)
        [ "$(field datagrams "$g")" = "$expect" ] || { receiver_missed=$((receiver_missed + 1)); echo "run_scale: waiting receiver heard $(field datagrams "$g") of $expect" >&2; }

        read -r sent0 sndbuf0 < <(udp_sent)
        d0=$(udp_drops)
        f=$(ip netns exec "$prog" "$floor" --broadcast $broadcast --expect $expect --quiet-ms 1000)
        d1=$(udp_drops)
        read -r sent1 sndbuf1 < <(udp_sent)
        fd=$((d1 - d0))
        if [ "$((sent1 - sent0))" -lt "$expect" ] || [ "$((sndbuf1 - sndbuf0))" -gt 0 ]; then
            burst_note="the emulator sent $((sent1 - sent0)) of $expect replies ($((sndbuf1 - sndbuf0)) refused by its send buffer): not the program's loss"
        fi
        [ "$(field datagrams "$f")" = "$expect" ] || { receiver_missed=$((receiver_missed + 1)); echo "run_scale: receiver heard $(field datagrams "$f") of $expect (kernel drops $fd)" >&2; }
        burst_ms+=("$(field burst_ms "$f")")

        popup_flag="--no-popup --no-breakdown"
        [ "$pair" = "$pairs" ] && popup_flag=
        # Offscreen and on the display take turns at going first.
        for platform in $( ((pair % 2)) && echo offscreen xcb wine || echo wine xcb offscreen); do
            [ "$platform" = xcb ] && [ -z "$display" ] && continue
            [ "$platform" = wine ] && [ ${#wine_env[@]} = 0 ] && continue
            d0=$(udp_drops)
            if [ "$platform" = offscreen ]; then
                w=$(ip netns exec "$prog" env QT_QPA_PLATFORM=offscreen "$window" --devices "$n" --quiet-ms 1000 $popup_flag 2>"$work/window.err")
                status=$?
            elif [ "$platform" = xcb ]; then
                w=$(ip netns exec "$prog" env QT_QPA_PLATFORM=xcb DISPLAY="$display" "$window" --devices "$n" --quiet-ms 1000 --no-popup --no-breakdown 2>"$work/window.err")
                status=$?
            else
                # ip netns exec, env, wine_run.sh and wine each exec the
                # next: the PID started is the wine program's.
                rm -f "$work/wine.pid"
                ip netns exec "$prog" env "${wine_env[@]}" KORVANE_WINE_PID_FILE="Z:$work/wine.pid" bash "$wine_run" "$wine_bench" \
                    --devices "$n" --quiet-ms 1000 --no-popup --no-breakdown >"$work/wine.out" 2>"$work/window.err" &
                echo $! >"$work/wine.pid"
                wait $!
                status=$?
                w=$(tr -d '\r' <"$work/wine.out")
            fi
            d1=$(udp_drops)
            drops=$((drops + d1 - d0))
            case $platform in xcb) x=$w ;; wine) v=$w ;; *) window_out=$w ;; esac
            [ $status = 0 ] || { complete=no; echo "run_scale: window ($platform): $w" >&2; tail -5 "$work/window.err" >&2; }
        done
        w=$window_out
        fc=$(field cpu_ms "$f")
        gc=$(field cpu_ms "$g")
        wc=$(field cpu_ms "$w")
        window_cpus+=("$wc")
        # A receiver that missed replies spent less than the read costs: its
        # round does not count.
        if [ "$(field datagrams "$f")" -ge "$expect" ] 2>/dev/null; then
            floor_cpus+=("$fc")
            ratios+=("$(awk -v a="$wc" -v b="$fc" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')")
        fi
        if [ "$(field datagrams "$g")" -ge "$expect" ] 2>/dev/null; then
            gathered_cpus+=("$gc")
            gathered_ratios+=("$(awk -v a="$wc" -v b="$gc" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')")
        fi
        if [ -n "$x" ]; then
            xc=$(field cpu_ms "$x")
            xcb_cpus+=("$xc")
            [ "$(field datagrams "$g")" -ge "$expect" ] 2>/dev/null \
                && xcb_ratios+=("$(awk -v a="$xc" -v b="$gc" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')")
        fi
        if [ -n "$v" ]; then
            vc=$(field cpu_ms "$v")
            vs=$(field wineserver_ms "$v")
            wine_cpus+=("$vc")
            wineserver_cpus+=("${vs:-0}")
            # GetProcessTimes against Linux's own account of the process.
            wine_checks+=("$(field linux_cpu_ms "$v")")
            [ "$(field datagrams "$g")" -ge "$expect" ] 2>/dev/null \
                && wine_ratios+=("$(awk -v a="$vc" -v s="${vs:-0}" -v b="$gc" 'BEGIN { printf "%.2f", (b > 0 ? (a + s) / b : 0) }')")
        fi
        # Taken before the pop-up opens, so every round's counts alike.
        rss_idles+=("$(awk -v k="$(field rss_idle_kb "$w")" 'BEGIN { printf "%.0f", k / 1024 }')")
        rss_growths+=("$(awk -v a="$(field rss_kb "$w")" -v b="$(field rss_idle_kb "$w")" 'BEGIN { printf "%.1f", (a - b) / 1024 }')")
        if [ "$pair" = "$pairs" ]; then
            popup_open=$(field popup_open_ms "$w")
            popup_choose=$(field popup_choose_last_ms "$w")
            breakdown+="  $n devices ($options): $(sed -n 's/.*per_datagram_ns: //p' <<<"$w")"$'\n'
            paints+="  $n devices ($options): offscreen $(field paint_events "$w"), xcb $([ -n "$x" ] && field paint_events "$x" || echo -), wine $([ -n "$v" ] && field paint_events "$v" || echo -)"$'\n'
        fi
        echo "run_scale: $n devices ($options) round $pair: at once $fc ms, waiting $gc ms, window $wc ms, on the display $([ -n "$x" ] && field cpu_ms "$x" || echo -) ms, under wine $([ -n "$v" ] && echo "$(field cpu_ms "$v") ms + wineserver $(field wineserver_ms "$v") ms (Linux counts $(field linux_cpu_ms "$v") ms)" || echo -), complete $(field complete "$w")/$n $([ -n "$x" ] && field complete "$x" || echo -)/$n $([ -n "$v" ] && field complete "$v" || echo -)/$n, RSS growth ${rss_growths[-1]} MB" >&2
    done
    stop_emulator
    [ "$complete" = yes ] || failed=1
    rows+=("$(printf '| %5d | %-18s | %6s | %6s | %6s | %6s | %5s | %5s | %5s | %5s | %3s | %8s | %6s | %6s | %4s | %5s |' "$n" "$options" \
        "$(printf '%s\n' "${floor_cpus[@]}" | median)" "$(printf '%s\n' "${gathered_cpus[@]}" | median)" \
        "$(printf '%s\n' "${window_cpus[@]}" | median)" "$(printf '%s\n' "${xcb_cpus[@]}" | median)" \
        "$(printf '%s\n' "${gathered_ratios[@]}" | median)" "$(printf '%s\n' "${xcb_ratios[@]}" | median)" \
        "$(printf '%s\n' "${ratios[@]}" | median)" "$drops" "$complete" "$(printf '%s\n' "${burst_ms[@]}" | median)" \
        "$popup_open" "$popup_choose" "$(printf '%s\n' "${rss_idles[@]}" | median)" \
        "+$(printf '%s\n' "${rss_growths[@]}" | median | awk '{ printf "%.1f", $1 }')")")
    if [ ${#wine_cpus[@]} -gt 0 ]; then
        wine_rows+=("$(printf '| %5d | %-18s | %6s | %6s | %6s | %6s | %6s | %5s | %5s | %6s |' "$n" "$options" \
            "$(printf '%s\n' "${gathered_cpus[@]}" | median)" "$(printf '%s\n' "${xcb_cpus[@]}" | median)" \
            "$(printf '%s\n' "${wine_cpus[@]}" | median)" "$(printf '%s\n' "${wineserver_cpus[@]}" | median)" \
            "$(paste -d' ' <(printf '%s\n' "${wine_cpus[@]}") <(printf '%s\n' "${wineserver_cpus[@]}") | awk '{ printf "%.1f\n", $1 + $2 }' | median)" \
            "$(printf '%s\n' "${wine_ratios[@]}" | median)" "$(printf '%s\n' "${xcb_ratios[@]}" | median)" \
            "$(printf '%s\n' "${wine_checks[@]}" | median)")")
    fi
    spread=$(printf '%s\n' "${burst_ms[@]}" | median)
    if [ -z "$burst_note" ] && [[ $options == *--burst* ]] && awk -v b="$spread" 'BEGIN { exit !(b > 40) }'; then
        burst_note="the emulator took $spread ms to send one request's replies (more than the 40 ms between requests): it could not produce the burst on this machine"
    fi
    [ -n "$burst_note" ] && rows+=("|       | $burst_note |")
    [ "$receiver_missed" = 0 ] || rows+=("|       | a bare receiver missed replies in $receiver_missed of its $((2 * pairs)) rounds; those rounds are left out of its medians |")
done

# --- Startup ----------------------------------------------------------------
# Whole processes, from exec to the end of the first paint, alternating; and
# what each process says it took from main() to the end of its first paint,
# which leaves out loading the libraries (the same for both, and what moves
# most between runs).
startup_rows=()
if ! $read_only && [ -x "$startup" ]; then
    empty_ms=() window_ms=() startup_ratios=()
    empty_main=() window_main=() main_ratios=()
    for ((round = 1; round <= startups; round++)); do
        t0=$(date +%s%N)
        ip netns exec "$prog" env QT_QPA_PLATFORM=offscreen "$startup" --empty >"$work/startup-empty.out" 2>>"$work/startup.err"
        t1=$(date +%s%N)
        ip netns exec "$prog" env QT_QPA_PLATFORM=offscreen "$startup" --window >"$work/startup-window.out" 2>>"$work/startup.err"
        t2=$(date +%s%N)
        e=$(((t1 - t0) / 1000000))
        w=$(((t2 - t1) / 1000000))
        empty_ms+=("$e")
        window_ms+=("$w")
        startup_ratios+=("$(awk -v a="$w" -v b="$e" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')")
        em=$(sed -n 's/^shown_ms=//p' "$work/startup-empty.out")
        wm=$(sed -n 's/^shown_ms=//p' "$work/startup-window.out")
        if [ -n "$em" ] && [ -n "$wm" ]; then
            empty_main+=("$em")
            window_main+=("$wm")
            main_ratios+=("$(awk -v a="$wm" -v b="$em" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')")
        fi
    done
    startup_rows+=("$(printf '| Whole processes: exec to the end of the first paint | %8s | %9s | %5s |' \
        "$(printf '%s\n' "${empty_ms[@]}" | median)" "$(printf '%s\n' "${window_ms[@]}" | median)" \
        "$(printf '%s\n' "${startup_ratios[@]}" | median)")")
    startup_rows+=("$(printf '| In process: main() to the end of the first paint | %8s | %9s | %5s |' \
        "$(printf '%s\n' "${empty_main[@]}" | median)" "$(printf '%s\n' "${window_main[@]}" | median)" \
        "$(printf '%s\n' "${main_ratios[@]}" | median)")")
fi

# --- The command-line tool -------------------------------------------------
cli_rows=()
apply_rows=()
# A plan that changes the server address and card number of every device.
plan=$work/plan.csv
{
    echo "device,serverAddr,card"
    head -n "$apply_devices" "$work/devices" | awk '{ printf "%s,collector-%d.site.example,%08X\n", $1, NR, 1048576 + NR }'
} >"$plan"

run_apply() {
    local network=$1
    shift
    start_emulator "$apply_devices" --bulk "$@"
    local t0 t1 status confirmed named
    t0=$(date +%s%N)
    ip netns exec "$prog" "$korvane" apply "$plan" >"$work/apply.out" 2>"$work/apply.err"
    status=$?
    t1=$(date +%s%N)
    confirmed=$(grep -c '已写入并核对' "$work/apply.out")
    named=$(grep -c '下发参数未被设备确认' "$work/apply.err")
    cli_rows+=("$(printf '| apply | %5d | %-9s | %8d | exit %d, %d confirmed, %d named, %d neither |' "$apply_devices" "$network" \
        $(((t1 - t0) / 1000000)) "$status" "$confirmed" "$named" $((apply_devices - confirmed - named)))")
    # Every device confirmed or named: never one left different in silence.
    [ $((confirmed + named)) = "$apply_devices" ] || failed=1
    stop_emulator
    if [ -x "$apply_bench" ]; then
        start_emulator "$apply_devices" --bulk "$@"
        local a
        a=$(ip netns exec "$prog" "$apply_bench" --first $first_device --devices "$apply_devices")
        apply_rows+=("$(printf '| %5d | %-9s | %4s | %8s | %9s | %9s | %9s | %9s | %6s/%6s |' "$apply_devices" "$network" \
            "$(field parallel "$a")" "$(field wall_ms "$a")" "$(field confirmed "$a")/$(field named "$a")" \
            "$(field queue_ms "$a")" "$(field wire_ms "$a")" "$(field readback_ms "$a")" "$(field writes_sent "$a")" "$(field readbacks_sent "$a")")")
        stop_emulator
    fi
}

# The protocol's own floor for a scan: 36 pauses of 40 ms between the 37
# requests, then the wait for late replies.
scan_floor_ms=$((36 * 40 + scan_wait * 1000))
scan_row=
if $read_only; then
    :
elif [ -x "$korvane" ]; then
    start_emulator "$apply_devices" --bulk
    scan_walls=() scan_results=() floor_walls=() scan_overs=()
    for ((round = 1; round <= scans; round++)); do
        # The same exchange by the bare receiver: 37 requests, then exactly
        # --wait; what it takes beyond the computed floor is this machine's
        # and the emulator's, not the tool's.
        t0=$(date +%s%N)
        ip netns exec "$prog" "$floor" --broadcast $broadcast --expect $((apply_devices * 37)) --scan-wait-ms $((scan_wait * 1000)) >"$work/floor-scan.out"
        t1=$(date +%s%N)
        floor_wall=$(((t1 - t0) / 1000000))
        floor_walls+=("$floor_wall")
        t0=$(date +%s%N)
        ip netns exec "$prog" "$korvane" scan --broadcast $broadcast --wait $scan_wait --json >"$work/scan.json" 2>"$work/scan.err"
        status=$?
        t1=$(date +%s%N)
        heard=$(grep -o '"source"' "$work/scan.json" | wc -l)
        whole=$(grep -o '"complete": *true' "$work/scan.json" | wc -l)
        scan_walls+=($(((t1 - t0) / 1000000)))
        scan_overs+=($(((t1 - t0) / 1000000 - floor_wall)))
        scan_results+=("exit $status, $heard heard, $whole complete")
        [ "$heard" = "$apply_devices" ] && [ "$whole" = "$apply_devices" ] || failed=1
        echo "run_scale: scan round $round: floor receiver $floor_wall ms ($(cat "$work/floor-scan.out")), scan $((scan_walls[-1])) ms" >&2
    done
    wall=$(printf '%s\n' "${scan_walls[@]}" | median)
    floor_wall=$(printf '%s\n' "${floor_walls[@]}" | median)
    scan_row=$(printf '| %5d | %4s | %8s | %8s | %8s | %+6s | %+6s | %s |' "$apply_devices" "$scan_wait" "$scan_floor_ms" "$floor_wall" "$wall" \
        "$(awk -v a="$wall" -v b="$scan_floor_ms" 'BEGIN { printf "%+d", a - b }')" \
        "$(printf '%s\n' "${scan_overs[@]}" | median | awk '{ printf "%+d", $1 }')" \
        "$(printf '%s\n' "${scan_results[@]}" | sort | uniq -c | sed 's/^ *\([0-9]*\) /\1x /' | paste -sd ';' -)")
    stop_emulator

    run_apply clean
    if "$emulator" --help 2>/dev/null | grep -q -- '--write-loss'; then
        run_apply "10% loss" --write-loss 0.1 --seed 7
    else
        cli_rows+=("| apply | $apply_devices | 10% loss | - | pending: the emulator has no --write-loss yet |")
    fi
else
    cli_rows+=("| scan  | - | - | - | pending: $korvane not built |")
    cli_rows+=("| apply | - | - | - | pending: $korvane not built |")
fi

echo
echo "bench/run_scale.sh$($smoke && echo ' --smoke'): load average $load_before before, $(cut -d' ' -f1-3 /proc/loadavg) after ($(nproc) cores)."
echo
echo "Read of N devices over real UDP: CPU of the whole read in ms (user+system), medians of $pairs alternating rounds."
echo "At once: bare C recvmmsg receiver draining as soon as a datagram arrives; waiting: the same waiting 1 ms after each drain."
echo "Window: offscreen; xcb: on a display (Xvfb, Qt's xcb platform)."
echo "Ratios are medians of the per-round ratios; RSS: before the read, and growth by the read, medians of the rounds."
[ -n "$display_note" ] && echo "$display_note."
echo
echo "| Devices | Emulator | At once | Waiting | Window | Window xcb | Window/waiting | xcb/waiting | Window/at once | Drops | Whole | Burst ms | Pop-up open ms | Choose last ms | RSS idle MB | RSS growth MB |"
echo "|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|---|---:|---:|---:|---:|---:|"
printf '%s\n' "${rows[@]}"
echo
if [ ${#wine_rows[@]} -gt 0 ]; then
    echo "The same read under wine (the Windows build on the same display, Qt's windows platform), CPU in ms, medians;"
    echo "wine total = the program (GetProcessTimes) + its wineserver over the same span; Linux's count = the wine process's /proc/PID/stat:"
    echo
    echo "| Devices | Emulator | Waiting | Window xcb | Wine program | Wineserver | Wine total | Wine/waiting | xcb/waiting | Linux's count |"
    echo "|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|"
    printf '%s\n' "${wine_rows[@]}"
    echo
fi
[ -n "$wine_note" ] && { echo "Under wine: $wine_note."; echo; }
echo "Per datagram, ns (read = window CPU / datagrams; receive = read - handler; handler = batch hand-over + list + rows, replayed in process):"
printf '%s' "$breakdown"
echo
echo "Paint events during the read (last round):"
printf '%s' "$paints"
if [ "${#startup_rows[@]}" -gt 0 ]; then
    echo
    echo "Startup in ms (offscreen), medians of $startups alternating rounds; the target is judged on whole processes:"
    echo
    echo "| Measured | Empty Qt window, same fonts | Program's window | Ratio |"
    echo "|---|---:|---:|---:|"
    printf '%s\n' "${startup_rows[@]}"
fi
if [ -n "$scan_row" ]; then
    echo
    echo "korvane scan, wall ms from exec to exit, median of $scans; floor = 36 x 40 ms between requests + --wait;"
    echo "floor receiver = the bare C receiver doing the same exchange, timed the same way, alternating with the scan:"
    echo
    echo "| Devices | --wait s | Floor ms | Floor receiver ms | Wall ms | Over floor | Over floor receiver | Result |"
    echo "|---:|---:|---:|---:|---:|---:|---:|---|"
    echo "$scan_row"
fi
if [ ${#cli_rows[@]} -gt 0 ]; then
    echo
    echo "| Command | Devices | Network | Wall ms | Result |"
    echo "|---|---:|---|---:|---|"
    printf '%s\n' "${cli_rows[@]}"
fi
if [ ${#apply_rows[@]} -gt 0 ]; then
    echo
    echo "Verified writes through the tool's write batch, per device, median/worst in ms:"
    echo
    echo "| Devices | Network | At once | Wall ms | Confirmed/named | Queue | Wire | Read-back | Writes/read-backs sent |"
    echo "|---:|---|---:|---:|---:|---:|---:|---:|---:|"
    printf '%s\n' "${apply_rows[@]}"
fi
exit $failed
