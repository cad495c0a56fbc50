# The cases of cli_e2e.sh, one function each; sourced by it.

devices="$work/devices.json"

case_scan() {
    start_devices "$dev" "$devices" $(devices_args 10 14) --jitter 5 || return
    kv scan --json
    expect_status 0 "scan --json"
    [ "$(jq length "$work/out")" = 5 ] || fail "scan --json lists $(jq length "$work/out") devices, not 5"
    [ "$(jq '[.[] | select(.complete and (.cardList | length) == 128)] | length' "$work/out")" = 5 ] \
        || fail "not every device complete with 128 cards"
    [ "$(jq -r '[.[].source] | sort | join(" ")' "$work/out")" = "198.18.1.10 198.18.1.11 198.18.1.12 198.18.1.13 198.18.1.14" ] \
        || fail "scan lists $(jq -r '[.[].source] | join(" ")' "$work/out")"
    [ "$(sort "$XDG_CACHE_HOME/korvane/addresses" | tr '\n' ' ')" = "198.18.1.10 198.18.1.11 198.18.1.12 198.18.1.13 198.18.1.14 " ] \
        || fail "scan kept the addresses $(cat "$XDG_CACHE_HOME/korvane/addresses" 2>&1)"
    kv scan
    expect_status 0 "scan (table)"
    expect_in "$work/out" "设备地址" "scan (table)"
    [ "$(grep -c '^198\.18\.1\.1[0-4] ' "$work/out")" = 5 ] || fail "table of $(cat "$work/out")"
    kv scan --csv --wait 0.2
    expect_status 0 "scan --csv"
    [ "$(head -1 "$work/out")" = "source,mac,ip,mask,gateway,dns,serverAddr,serverPort,deviceId,card,dhcp,cardList,complete,conflict" ] \
        || fail "CSV header $(head -1 "$work/out")"
    [ "$(wc -l <"$work/out")" = 6 ] || fail "CSV of $(wc -l <"$work/out") lines"
    kv scan --broadcast 198.18.1.255 --json
    expect_status 0 "scan --broadcast"
    [ "$(jq length "$work/out")" = 5 ] || fail "scan --broadcast lists $(jq length "$work/out") devices, not 5"
}

case_read_routed() {
    far_devices="$work/far.json"
    start_devices "$far" "$far_devices" $(devices_args 10 11 4) || return
    kv read 198.18.4.11 --json
    expect_status 0 "read across the router"
    [ "$(jq -r '.[0].source + " " + .[0].ip + " " + (.[0].complete | tostring)' "$work/out")" = "198.18.4.11 198.18.4.11 true" ] \
        || fail "read across the router gave $(cat "$work/out")"
    # A directed broadcast to the far network, forwarded by the router.
    ip netns exec "$rtr" sysctl -qw net.ipv4.conf.all.bc_forwarding=1 net.ipv4.conf.kcr0.bc_forwarding=1 net.ipv4.conf.kcr1.bc_forwarding=1
    kv scan --broadcast 198.18.4.255 --json
    expect_status 0 "scan of the network behind the router"
    [ "$(jq -r '[.[].source] | sort | join(" ")' "$work/out")" = "198.18.4.10 198.18.4.11" ] \
        || fail "scan behind the router found $(jq -c '[.[].source]' "$work/out")"
    kv read 198.18.4.12
    expect_status 1 "read of a silent address"
    expect_in "$work/err" "设备没有应答：198.18.4.12" "read of a silent address"
}

case_write() {
    start_devices "$dev" "$devices" $(devices_args 10 11) || return
    kv write 198.18.1.10 --server-addr collector.example --server-port 9000 --card10 0305419896 \
        --gateway 198.18.1.254 --device-id AB-01 --dhcp on
    expect_status 0 "write"
    expect_in "$work/out" "198.18.1.10  已写入并核对" "write"
    cat "$work/out" "$work/err"
    kv read 198.18.1.10 --json
    [ "$(jq -c '.[0] | [.serverAddr, .serverPort, .card, .gateway, .deviceId, .dhcp, .ip]' "$work/out")" \
        = '["collector.example",9000,"12345678","198.18.1.254","AB-01",true,"198.18.1.10"]' ] \
        || fail "write left $(jq -c '.[0]' "$work/out")"
    kv write 198.18.1.10 --card 12345678
    expect_status 0 "write of values the device holds"
    expect_in "$work/out" "无需修改" "write of values the device holds"
    kv write 198.18.1.10 --gateway 192.168.36. --dry-run
    expect_status 2 "write with a bad gateway"
    expect_in "$work/err" "ip地址错误：--gateway 192.168.36." "write with a bad gateway"
    kv write 198.18.1.30 --server-port 80
    expect_status 1 "write to a silent address"
    expect_in "$work/err" "设备没有应答，没有写入：198.18.1.30" "write to a silent address"
    dump_devices "$devices"
    [ "$(jq '[.devices[] | select(.address == "198.18.1.11") | .writes[]] | length' "$devices")" = 0 ] \
        || fail "the other device was written"
}

# plan_of FIRST LAST [BAD_HOST]: a plan that gives every device a new server,
# port, card and device ID; BAD_HOST's row has a gateway cut short.
plan_of() {
    echo "device,serverAddr,serverPort,card,deviceId,gateway,dhcp"
    for host in $(seq "$1" "$2"); do
        local gateway=""
        [ "$host" = "${3:-}" ] && gateway="192.168.36."
        printf '198.18.1.%s,site-%s.example,%s,%08X,"P,%s",%s,%s\n' \
            "$host" "$host" $((7000 + host)) $((0x5000 + host)) "$host" "$gateway" $([ $((host % 2)) = 0 ] && echo on || echo off)
    done
}

# expect_planned FIRST LAST: every device holds what plan_of gave it.
expect_planned() {
    kv scan --json --wait 0.5
    for host in $(seq "$1" "$2"); do
        local want got
        want=$(printf '["site-%s.example",%s,"%08X","P,%s",%s]' "$host" $((7000 + host)) $((0x5000 + host)) "$host" \
            $([ $((host % 2)) = 0 ] && echo true || echo false))
        got=$(jq -c --arg s "198.18.1.$host" '.[] | select(.source == $s) | [.serverAddr, .serverPort, .card, .deviceId, .dhcp]' "$work/out")
        [ "$got" = "$want" ] || fail "198.18.1.$host holds $got, planned $want"
    done
}

case_apply_plan() {
    start_devices "$dev" "$devices" $(devices_args 10 29) --jitter 10 || return
    plan_of 10 29 >"$work/plan.csv"
    kv apply "$work/plan.csv" --dry-run
    expect_status 0 "apply --dry-run"
    expect_in "$work/out" "198.18.1.17  serverPort: 8136 -> 7017" "apply --dry-run"
    dump_devices "$devices"
    [ "$(jq '[.devices[].writes[]] | length' "$devices")" = 0 ] || fail "--dry-run wrote"
    kv apply "$work/plan.csv"
    expect_status 0 "apply of 20 devices"
    [ "$(grep -c '已写入并核对' "$work/out")" = 20 ] || fail "apply confirmed $(grep -c '已写入并核对' "$work/out") devices, not 20"
    expect_planned 10 29
}

case_apply_bad_row() {
    # 198.18.1.29 has never been set up: its card number is 0.
    head -c 768 /dev/zero >"$work/blank.bin"
    start_devices "$dev" "$devices" $(devices_args 10 29) --memory "198.18.1.29=$work/blank.bin" || return
    plan_of 10 29 16 >"$work/plan.csv"
    kv apply "$work/plan.csv"
    expect_status 2 "apply with one bad row"
    expect_in "$work/err" "plan.csv:8: gateway 列：ip地址错误：192.168.36." "apply with one bad row"
    dump_devices "$devices"
    [ "$(jq '([.devices[] | (.writes + .replies + .commands)[]] | length) + ([.devices[].ignored] | add)' "$devices")" = 0 ] \
        || fail "a refused plan reached the devices: $(jq -c '[.devices[] | {address, writes, commands, replies: (.replies | length)}]' "$devices")"
    # A plan that is fine as a file, but one device's own values fail the
    # window's checks once read: that device is named and left alone, the
    # others are written.
    printf 'device,serverPort\n198.18.1.10,81\n198.18.1.29,81\n' >"$work/plan.csv"
    kv apply "$work/plan.csv"
    expect_status 1 "apply to a device whose card is 0"
    expect_in "$work/err" "plan.csv:3: 卡号错误：198.18.1.29 现有管理卡 00000000" "apply to a device whose card is 0"
    expect_in "$work/out" "198.18.1.10  已写入并核对" "apply beside a device whose card is 0"
    dump_devices "$devices"
    [ "$(jq -c '[.devices[] | select(.writes | length > 0) | .address]' "$devices")" = '["198.18.1.10"]' ] \
        || fail "written: $(jq -c '[.devices[] | select(.writes | length > 0) | .address]' "$devices")"
    # Values the device holds already need no write, whatever is wrong with them.
    kv read 198.18.1.29 --json
    printf 'device,serverPort\n198.18.1.29,%s\n' "$(jq '.[0].serverPort' "$work/out")" >"$work/plan.csv"
    kv apply "$work/plan.csv"
    expect_status 0 "apply of what a device whose card is 0 holds"
    expect_in "$work/out" "198.18.1.29  无需修改" "apply of what a device whose card is 0 holds"
}

case_dhcp_on() {
    start_devices "$dev" "$devices" $(devices_args 10 13) || return
    kv dhcp-on
    expect_status 2 "dhcp-on without --yes"
    expect_in "$work/err" "--yes" "dhcp-on without --yes"
    dump_devices "$devices"
    [ "$(jq '[.devices[].writes[]] | length' "$devices")" = 0 ] || fail "dhcp-on without --yes sent"
    kv dhcp-on --yes
    expect_status 0 "dhcp-on --yes"
    kv scan --json --wait 0.3
    [ "$(jq '[.[] | select(.dhcp)] | length' "$work/out")" = 4 ] || fail "DHCP not on in every device"
}

case_reboot() {
    start_devices "$dev" "$devices" $(devices_args 10 12) || return
    kv reboot 198.18.1.10 198.18.1.12
    expect_status 0 "reboot"
    sleep 0.3
    dump_devices "$devices"
    [ "$(jq -c '[.devices[] | {a: .address, c: [.commands[].code]}]' "$devices")" \
        = '[{"a":"198.18.1.10","c":[0]},{"a":"198.18.1.11","c":[]},{"a":"198.18.1.12","c":[0]}]' ] \
        || fail "reboot reached $(jq -c '[.devices[] | {a: .address, c: .commands}]' "$devices")"

    # By its MAC, spelt as it may be copied from a label: found where it
    # answers, and rebooted once although also named by its address.
    local mac
    mac=$(mac_of "$devices" 198.18.1.11)
    kv reboot "$(tr 'A-F:' 'a-f-' <<<"$mac")" 198.18.1.11
    expect_status 0 "reboot by MAC"
    expect_in "$work/out" "198.18.1.11  已发送重启命令（MAC $mac）" "reboot by MAC"
    [ "$(wc -l <"$work/out")" = 1 ] || fail "reboot by MAC and address printed $(cat "$work/out")"
    sleep 0.3
    dump_devices "$devices"
    [ "$(jq -c '[.devices[] | select(.address == "198.18.1.11") | [.commands[].code]]' "$devices")" = '[[0]]' ] \
        || fail "reboot by MAC reached $(jq -c '[.devices[] | {a: .address, c: .commands}]' "$devices")"

    # A MAC no device answers with: named, and nothing sent.
    kv reboot 02:4B:00:00:00:01
    expect_status 1 "reboot of a MAC not heard"
    expect_in "$work/err" "没有找到这台设备（没有应答），没有发送重启命令：02:4B:00:00:00:01" "reboot of a MAC not heard"
    [ ! -s "$work/out" ] || fail "reboot of a MAC not heard printed $(cat "$work/out")"
}

# Two devices on 198.18.1.10, as new devices out of the box share one
# factory address: named everywhere, and nothing but reads sent to them.
case_conflict() {
    start_devices "$dev" "$devices" $(devices_args 10 11) --shared 198.18.1.10=1 || return
    dump_devices "$devices"
    local macs
    macs=$(jq -r '[.devices[] | select(.address == "198.18.1.10") | .mac] | join(" ")' "$devices")
    [ "$(wc -w <<<"$macs")" = 2 ] || fail "the emulator put $macs on 198.18.1.10"
    kv scan --json
    expect_status 1 "scan with two devices on one address"
    [ "$(jq -c '[.[] | select(.conflict) | .source]' "$work/out")" = '["198.18.1.10"]' ] \
        || fail "scan marked $(jq -c '[.[] | {source, conflict}]' "$work/out")"
    [ "$(jq -r '.[] | select(.source == "198.18.1.10") | .macs | sort | join(" ")' "$work/out")" \
        = "$(tr ' ' '\n' <<<"$macs" | sort | paste -sd' ')" ] || fail "scan heard MACs $(jq -c '[.[].macs]' "$work/out")"
    for mac in $macs; do expect_in "$work/err" "$mac" "scan names both MACs"; done
    expect_in "$work/err" "地址冲突：198.18.1.10" "scan"
    kv scan --csv
    expect_status 1 "scan --csv"
    [ "$(grep '^198\.18\.1\.10,' "$work/out" | awk -F, '{print $NF}' | tr ' ' '\n' | sort | paste -sd' ')" \
        = "$(tr ' ' '\n' <<<"$macs" | sort | paste -sd' ')" ] || fail "CSV of $(cat "$work/out")"
    kv scan
    expect_status 1 "scan (table)"
    expect_in "$work/out" "198.18.1.10（地址冲突）" "scan (table)"
    kv read 198.18.1.10 --json
    expect_status 1 "read of the shared address"
    [ "$(jq '.[0].conflict' "$work/out")" = true ] || fail "read gave $(cat "$work/out")"
    kv write 198.18.1.10 --server-port 9999
    expect_status 1 "write to the shared address"
    expect_in "$work/err" "地址冲突：198.18.1.10" "write to the shared address"
    kv reboot 198.18.1.10 198.18.1.11
    expect_status 1 "reboot of the shared address"
    expect_in "$work/err" "地址冲突：198.18.1.10" "reboot of the shared address"
    expect_in "$work/out" "198.18.1.11  已发送重启命令" "reboot of the other address"
    # Without the privilege to pin the address's neighbour entry to the MAC.
    as_nobody reboot "${macs%% *}"
    expect_status 1 "reboot by the MAC of a device on the shared address"
    expect_in "$work/err" "${macs%% *} 地址冲突：198.18.1.10" "reboot by MAC on the shared address"
    expect_in "$work/err" "$(pin_privilege_text)" "reboot by MAC on the shared address"
    kv reboot 198.18.1.10 "${macs%% *}"
    expect_status 1 "reboot of the shared address by address and MAC"
    [ "$(grep -c '地址冲突' "$work/err")" = 1 ] || fail "the shared address named $(grep -c '地址冲突' "$work/err") times"
    sleep 0.3
    dump_devices "$devices"
    [ "$(jq -c '[.devices[] | select(.address == "198.18.1.10") | (.writes | length) + (.commands | length)] ' "$devices")" = '[0,0]' ] \
        || fail "the shared address was sent $(jq -c '[.devices[] | {address, writes, commands}]' "$devices")"
    [ "$(jq -c '[.devices[] | select(.address == "198.18.1.11") | [.commands[].code]]' "$devices")" = '[[0]]' ] \
        || fail "the other device was not rebooted"
}

case_network_unusable() {
    # Another program holds the port: a second copy, waiting for a device
    # that is not there.
    ip netns exec "$prog" "$korvane" read 198.18.1.30 --wait 30 >/dev/null 2>&1 &
    local holder=$!
    sleep 0.5
    kv scan
    expect_status 3 "scan with the port taken"
    expect_in "$work/err" "无法使用 UDP 端口 8888" "scan with the port taken"
    kill "$holder"
    wait "$holder" 2>/dev/null
    # No route to the address.
    kv read 203.0.113.5
    expect_status 3 "read of an address without a route"
    expect_in "$work/err" "地址不可达：203.0.113.5" "read of an address without a route"
    # No IPv4 network at all.
    local empty=${run}-none
    ns_add "$empty"
    ip netns exec "$empty" "$korvane" scan >"$work/out" 2>"$work/err"
    status=$?
    ns_remove "$empty"
    expect_status 3 "scan without a network"
    expect_in "$work/err" "没有可用的 IPv4 网络" "scan without a network"
}

case_backup_restore() {
    start_devices "$dev" "$devices" $(devices_args 10 14) || return
    kv backup "$work/site.json"
    expect_status 0 "backup"
    [ "$(jq '.devices | length' "$work/site.json")" = 5 ] || fail "backup holds $(jq '.devices | length' "$work/site.json") devices"
    jq -e '.time and .version' "$work/site.json" >/dev/null || fail "backup without time or version"
    plan_of 10 14 >"$work/plan.csv"
    kv apply "$work/plan.csv"
    expect_status 0 "change before restore"
    kv restore "$work/site.json" 198.18.1.11 --dry-run
    expect_status 0 "restore --dry-run"
    expect_in "$work/out" "198.18.1.11  serverAddr: site-11.example -> " "restore --dry-run"
    kv restore "$work/site.json"
    expect_status 0 "restore"
    kv scan --json
    [ "$(jq -S 'sort_by(.source)' "$work/out")" = "$(jq -S '.devices | sort_by(.source)' "$work/site.json")" ] \
        || fail "scan after restore differs from the backup"
}

# The second half of the server address never arrives: the backup keeps no
# server address for the device, and restoring it leaves the device's whole.
case_backup_half_lost() {
    start_devices "$dev" "$devices" $(devices_args 10 11) --lose-block 198.18.1.10:80 || return
    kv backup "$work/site.json"
    expect_status 1 "backup with a block lost"
    expect_in "$work/err" "设备应答不完整：198.18.1.10" "backup with a block lost"
    [ "$(jq -c '.devices[] | select(.source == "198.18.1.10") | [.complete, has("serverAddr"), .serverPort]' "$work/site.json")" \
        = "[false,false,$(jq '.devices[] | select(.source == "198.18.1.10") | .serverPort' "$work/site.json")]" ] \
        || fail "backup kept $(jq -c '.devices[0]' "$work/site.json")"
    jq -e '.devices[] | select(.source == "198.18.1.11") | .complete and (.serverAddr | length) > 16' "$work/site.json" >/dev/null \
        || fail "the whole device was not saved whole"
    # The device answers whole again, from the same memory.
    dump_devices "$devices"
    jq -r '.devices[] | select(.address == "198.18.1.10") | .memory' "$devices" >"$work/memory.hex"
    kill "${ns_emulator_pid[$devices]}"
    wait "${ns_emulator_pid[$devices]}" 2>/dev/null
    local again="$work/again.json" before
    start_devices "$dev" "$again" $(devices_args 10 11) --memory 198.18.1.10="$work/memory.hex" || return
    before=$(jq -r '.devices[] | select(.address == "198.18.1.10") | .memory[128:192]' "$devices")
    kv write 198.18.1.10 --server-port 9
    expect_status 0 "write before restore"
    # The whole write sequence goes out; the server address in it is the
    # device's own, as read before the write.
    kv restore "$work/site.json"
    expect_status 0 "restore of an incomplete entry"
    expect_in "$work/out" "198.18.1.10  已写入并核对" "restore of an incomplete entry"
    dump_devices "$again"
    [ "$(jq -r '.devices[] | select(.address == "198.18.1.10") | .memory[128:192]' "$again")" = "$before" ] \
        || fail "restore changed the server address of 198.18.1.10"
    [ "$(jq -r '.devices[] | select(.address == "198.18.1.10") | .memory[12:16]' "$again")" \
        = "$(jq -r '.devices[] | select(.address == "198.18.1.10") | .memory[12:16]' "$devices")" ] \
        || fail "restore did not bring the port back"
}

# Not a test: the session shown in the README, printed as it runs.
case_demo() {
    start_devices "$dev" "$devices" $(devices_args 10 13) --jitter 5 || return
    far_devices="$work/far.json"
    start_devices "$far" "$far_devices" $(devices_args 10 10 4) || return
    show() {
        echo "\$ korvane $*"
        ip netns exec "$prog" "$korvane" "$@" 2>&1
        echo "(exit status $?)"
        echo
    }
    cd "$work"
    show scan
    show read 198.18.4.10 --csv
    show backup site.json
    printf 'device,serverAddr,card,gateway\n198.18.1.10,collector.example,12345678,\n198.18.1.11,,12345679,192.168.36.\n' >plan.csv
    echo '$ cat plan.csv'; cat plan.csv; echo
    show apply plan.csv
    printf 'device,serverAddr,card\n198.18.1.10,collector.example,12345678\n198.18.1.11,collector.example,12345679\n198.18.1.12,collector.example,\n' >plan.csv
    echo '$ cat plan.csv'; cat plan.csv; echo
    show apply plan.csv --dry-run
    show apply plan.csv
    show write 198.18.1.13 --device-id KV-SITE-13 --dhcp off
    show history --device 198.18.1.13
    show revert 198.18.1.13
    show revert 198.18.1.13 --yes
    show write 198.18.1.20 --dns 198.18.1.1
    show restore site.json
    show reboot 198.18.1.10
    show dhcp-on
}

# Writes lost on the way: every device ends up confirmed and holding the
# plan, or is named; never exit 0 with a device left different.
case_write_loss() {
    start_devices "$dev" "$devices" $(devices_args 10 29) --write-loss 0.1 --seed 7 || return
    plan_of 10 29 >"$work/plan.csv"
    kv apply "$work/plan.csv"
    cp "$work/err" "$work/apply.err"
    cat "$work/err" >&2
    [ "$status" = 0 ] || [ "$status" = 1 ] || fail "apply with write loss: exit status $status"
    local confirmed named
    confirmed=$(grep -c '已写入并核对' "$work/out")
    named=$(grep -c '下发参数未被设备确认' "$work/err")
    [ $((confirmed + named)) = 20 ] || fail "$confirmed confirmed and $named named, not 20 in all"
    [ "$status" = 0 ] && [ "$named" != 0 ] && fail "exit 0 with unconfirmed devices"
    dump_devices "$devices"
    [ "$(jq '[.devices[].writes[] | select(.result == "lost")] | length' "$devices")" -gt 0 ] \
        || fail "the emulator lost no write: the case shows nothing"
    # Every device not named holds exactly what was planned.
    kv scan --json --wait 0.5
    for host in $(seq 10 29); do
        grep -qF "下发参数未被设备确认：198.18.1.$host" "$work/apply.err" && continue
        local want got
        want=$(printf '["site-%s.example",%s,"%08X","P,%s"]' "$host" $((7000 + host)) $((0x5000 + host)) "$host")
        got=$(jq -c --arg s "198.18.1.$host" '.[] | select(.source == $s) | [.serverAddr, .serverPort, .card, .deviceId]' "$work/out")
        [ "$got" = "$want" ] || fail "198.18.1.$host confirmed but holds $got, planned $want"
    done
}

# Not a test: how long apply takes for many devices (KORVANE_SCALE devices,
# 1000 by default, with KORVANE_SCALE_LOSS write loss), printed.
case_apply_scale() {
    local count=${KORVANE_SCALE:-1000} loss=${KORVANE_SCALE_LOSS:-0}
    ip -n "$prog" addr add 198.18.8.1/22 dev kcp0
    local batch="$work/addresses" args=() plan="$work/scale.csv"
    : >"$batch"
    echo "device,serverAddr,card" >"$plan"
    for i in $(seq 1 "$count"); do
        local address="198.18.$((8 + (i + 1) / 256)).$(((i + 1) % 256))"
        echo "addr add $address/22 dev kcd0" >>"$batch"
        args+=(--device "$address/22")
        printf '%s,scale-%s.example,%08X\n' "$address" "$i" $((0x100000 + i)) >>"$plan"
    done
    ip -n "$dev" -batch "$batch"
    [ "$loss" != 0 ] && args+=(--write-loss "$loss")
    start_devices "$dev" "$devices" "${args[@]}" || return
    local started=$(date +%s.%N)
    kv apply "$plan"
    local ended=$(date +%s.%N)
    echo "apply of $count devices, write loss $loss: exit status $status, $(grep -c '已写入并核对' "$work/out") confirmed," \
         "$(grep -c '下发参数未被设备确认' "$work/err") named, $(echo "$ended - $started" | bc) s"
    head -5 "$work/err"
}

# The progress line: on a terminal only.
case_progress() {
    start_devices "$dev" "$devices" $(devices_args 10 14) || return
    kv scan --csv
    expect_status 0 "scan into files"
    [ -s "$work/err" ] && fail "progress written when standard error is not a terminal: $(od -c "$work/err" | head -3)"
    # script(1) gives the tool a terminal; its standard output goes to a file.
    ip netns exec "$prog" script -qec "'$korvane' scan --csv >'$work/out'" "$work/terminal" >/dev/null 2>&1
    status=$?
    expect_status 0 "scan on a terminal"
    expect_in "$work/terminal" "已发送请求 37，已应答设备 5，缺少数据块 0" "progress on a terminal"
    [ "$(grep -c '^198\.18\.1\.' "$work/out")" = 5 ] || fail "scan on a terminal printed $(cat "$work/out")"
    grep -q $'\r' "$work/out" && fail "progress mixed into standard output"
    return 0
}

# Ctrl-C in the middle of a plan: the writes under way end verified, the
# rest are named and untouched, and no device is left half-written.
case_interrupt() {
    start_devices "$dev" "$devices" $(devices_args 10 29) || return
    plan_of 10 29 >"$work/plan.csv"
    ip netns exec "$prog" "$korvane" apply "$work/plan.csv" --parallel 4 >"$work/out" 2>"$work/err" &
    local pid=$! written=0
    # Interrupt once the first writes have reached the devices.
    for _ in $(seq 1 100); do
        dump_devices "$devices"
        written=$(jq '[.devices[].writes[]] | length' "$devices")
        [ "$written" -gt 0 ] && break
        sleep 0.1
    done
    kill -INT "$pid"
    wait "$pid"
    status=$?
    expect_status 130 "apply interrupted"
    expect_in "$work/err" "已中断" "apply interrupted"
    local confirmed skipped
    confirmed=$(grep -c '已写入并核对' "$work/out")
    skipped=$(grep -c '^没有写入：' "$work/err")
    [ "$confirmed" -gt 0 ] && [ "$skipped" -gt 0 ] || fail "$confirmed confirmed and $skipped skipped: the interrupt did not fall mid-plan"
    [ $((confirmed + skipped)) = 20 ] || fail "$confirmed confirmed and $skipped skipped, not 20 in all"
    dump_devices "$devices"
    for host in $(seq 10 29); do
        local writes
        writes=$(jq --arg a "198.18.1.$host" '.devices[] | select(.address == $a) | .writes | length' "$devices")
        if grep -qF "没有写入：198.18.1.$host" "$work/err"; then
            [ "$writes" = 0 ] || fail "198.18.1.$host was named as not written but got $writes writes"
        else
            grep -qF "198.18.1.$host  已写入并核对" "$work/out" || fail "198.18.1.$host neither confirmed nor named"
        fi
    done
}

# write --reboot: the device is rebooted, found by its MAC where it answers
# again, and read back there; one that stays put or never comes back is named.
case_reboot_follow() {
    start_devices "$dev" "$devices" $(devices_args 10 12) --boot-time 300 --stay-on-reboot 198.18.1.11 || return
    local started=$(date +%s.%N)
    kv write 198.18.1.10 --ip 198.18.1.40 --device-id MOVED-40 --reboot --reboot-wait 10
    local ended=$(date +%s.%N)
    expect_status 0 "write --ip --reboot"
    expect_in "$work/out" "198.18.1.10  已写入并核对" "write --ip --reboot"
    expect_in "$work/out" "198.18.1.40  已重启，在新地址应答并核对（MAC 02:4B:56:12:01:0A，原地址 198.18.1.10）" "write --ip --reboot"
    echo "write --ip --reboot, boot 300 ms: $(echo "$ended - $started" | bc) s"
    kv read 198.18.1.40 --json
    [ "$(jq -c '.[0] | [.mac, .ip, .deviceId]' "$work/out")" = '["02:4B:56:12:01:0A","198.18.1.40","MOVED-40"]' ] \
        || fail "198.18.1.40 answers with $(cat "$work/out")"
    kv read 198.18.1.10
    expect_status 1 "the old address after the move"

    # Stays at its old address: named, exit 1.
    kv write 198.18.1.11 --ip 198.18.1.41 --dhcp off --reboot --reboot-wait 5
    expect_status 1 "a device that stays put"
    expect_in "$work/err" "重启后设备在意外的地址应答：198.18.1.11（MAC 02:4B:57:12:01:0B，原地址 198.18.1.11，新地址应是 198.18.1.41）" \
        "a device that stays put"

    # Moved where this machine cannot follow (forced): never seen again.
    kv write 198.18.1.12 --ip 198.18.9.12 --gateway 198.18.9.1 --reboot --reboot-wait 3
    expect_status 2 "an unreachable new address without --force"
    expect_in "$work/err" "本机的网络到不了 198.18.9.12" "an unreachable new address without --force"
    kv write 198.18.1.12 --ip 198.18.9.12 --gateway 198.18.9.1 --reboot --reboot-wait 3 --force
    expect_status 1 "a device gone out of reach"
    expect_in "$work/err" "重启后 3 秒内没有看到设备：MAC 02:4B:58:12:01:0C，原地址 198.18.1.12，新地址 198.18.9.12" \
        "a device gone out of reach"
    dump_devices "$devices"
    [ "$(jq -c '[.devices[] | [.address, (.reboots | map(.to) | join(" "))]]' "$devices")" \
        = '[["198.18.1.40","198.18.1.40"],["198.18.1.11","198.18.1.11"],["198.18.9.12","198.18.9.12"]]' ] \
        || fail "the emulator moved $(jq -c '[.devices[] | {address, reboots}]' "$devices")"
}

# reboot_lines MAC...: the reboot lines of the change log, as "device mac".
reboot_lines() {
    jq -r 'select(.action == "reboot") | .device + " " + (.mac // "null")' "$changes" 2>/dev/null
}

# reboot_codes DUMP ADDRESS: the reboot commands that device received.
reboot_codes() {
    jq --arg a "$2" '[.devices[] | select(.address == $a) | .commands[] | select(.code == 0)] | length' "$1"
}

# A reboot counts only when the device pauses after the command: one that
# answers throughout is sent the command once more, then named as not
# rebooted, exit 1; one that takes the second command is followed as usual.
case_reboot_not_seen() {
    start_devices "$dev" "$devices" $(devices_args 10 11) --boot-time 500 \
        --ignore-reboots 198.18.1.10:1000 --ignore-reboots 198.18.1.11:1 || return
    local mac10 mac11
    dump_devices "$devices"
    mac10=$(mac_of "$devices" 198.18.1.10)
    mac11=$(mac_of "$devices" 198.18.1.11)
    kv write 198.18.1.10 --device-id HUNG-10 --reboot --reboot-wait 20 --json
    expect_status 1 "write --reboot to a device that never reboots"
    [ "$(jq -r '.[0] | .result + " " + (.rebooted | tostring)' "$work/out")" = "unconfirmed false" ] \
        || fail "a device that never rebooted reported as $(cat "$work/out")"
    expect_in "$work/err" "没有看到重启：198.18.1.10 一直在应答，没有停顿（MAC $mac10，重启命令发送了 2 次）" \
        "a device that never reboots"
    kv write 198.18.1.11 --device-id LATE-11 --reboot --reboot-wait 20
    expect_status 0 "write --reboot to a device that takes the second command"
    expect_in "$work/out" "198.18.1.11  已重启，应答并核对（MAC $mac11）" "a device that takes the second command"
    dump_devices "$devices"
    [ "$(reboot_codes "$devices" 198.18.1.10) $(reboot_codes "$devices" 198.18.1.11)" = "2 2" ] \
        || fail "reboot commands sent: $(jq -c '[.devices[] | {address, commands}]' "$devices")"
    [ "$(jq -c '[.devices[] | .reboots | length]' "$devices")" = '[0,1]' ] \
        || fail "the emulator rebooted $(jq -c '[.devices[] | {address, reboots}]' "$devices")"
    [ "$(reboot_lines | sort | paste -sd,)" \
        = "198.18.1.10 $mac10,198.18.1.10 $mac10,198.18.1.11 $mac11,198.18.1.11 $mac11" ] \
        || fail "reboot lines of the change log: $(reboot_lines)"

    # reboot --follow: the same proof without a write.
    kv reboot 198.18.1.10 198.18.1.11 --follow --reboot-wait 20
    expect_status 1 "reboot --follow of a device that never reboots"
    expect_in "$work/err" "没有看到重启：198.18.1.10 一直在应答，没有停顿（MAC $mac10，重启命令发送了 2 次）" \
        "reboot --follow of a device that never reboots"
    expect_in "$work/out" "198.18.1.11  已重启，重新应答（MAC $mac11）" "reboot --follow"
    [ "$(reboot_lines | wc -l)" = 7 ] || fail "reboot --follow left the reboot lines $(reboot_lines)"
}

# --reboot reboots only what was written in this run: a device holding the
# values already is unchanged, and nothing is sent to it but reads.
case_reboot_unchanged() {
    start_devices "$dev" "$devices" $(devices_args 10 11) --boot-time 300 || return
    local port mac10 mac11
    kv read 198.18.1.10 --json
    port=$(jq '.[0].serverPort' "$work/out")
    kv write 198.18.1.10 --server-port "$port" --reboot --json
    expect_status 0 "write --reboot of the values the device holds"
    [ "$(jq -r '.[0] | .result + " " + (.rebooted | tostring)' "$work/out")" = "unchanged false" ] \
        || fail "unchanged device reported as $(cat "$work/out")"
    printf 'device,serverPort\n198.18.1.10,%s\n198.18.1.11,%s\n' "$port" $((port + 1)) >"$work/plan.csv"
    kv apply "$work/plan.csv" --reboot --reboot-wait 10
    expect_status 0 "apply --reboot of one changed and one unchanged device"
    expect_in "$work/out" "198.18.1.10  无需修改" "apply --reboot"
    expect_in "$work/out" "198.18.1.11  已重启，应答并核对" "apply --reboot"
    dump_devices "$devices"
    mac11=$(mac_of "$devices" 198.18.1.11)
    [ "$(reboot_codes "$devices" 198.18.1.10) $(reboot_codes "$devices" 198.18.1.11)" = "0 1" ] \
        || fail "reboot commands sent: $(jq -c '[.devices[] | {address, commands}]' "$devices")"
    [ "$(reboot_lines | paste -sd,)" = "198.18.1.11 $mac11" ] || fail "reboot lines of the change log: $(reboot_lines)"
}

# korvane reboot to an address that reaches several devices, and to one
# where nothing answers.
case_reboot_commands() {
    local far_devices="$work/far.json"
    start_devices "$dev" "$devices" $(devices_args 10 11) || return
    start_devices "$far" "$far_devices" $(devices_args 10 11 4) || return
    # The router forwards directed broadcasts to the far network.
    ip netns exec "$rtr" sysctl -qw net.ipv4.conf.all.bc_forwarding=1 net.ipv4.conf.kcr0.bc_forwarding=1 net.ipv4.conf.kcr1.bc_forwarding=1
    kv reboot 198.18.4.255
    expect_status 2 "reboot of a directed broadcast"
    expect_in "$work/err" "198.18.4.255 是定向广播地址：读取时 2 台设备从别的地址应答" "reboot of a directed broadcast"
    sleep 0.3
    dump_devices "$far_devices"
    [ "$(jq '[.devices[].commands[]] | length' "$far_devices")" = 0 ] \
        || fail "a directed broadcast without --yes reached $(jq -c '[.devices[] | {address, commands}]' "$far_devices")"
    kv reboot 198.18.4.255 --yes
    expect_status 0 "reboot of a directed broadcast with --yes"
    expect_in "$work/out" "198.18.4.255  已发送重启命令（定向广播，读取时 2 台设备应答）" "reboot of a directed broadcast with --yes"
    sleep 0.3
    dump_devices "$far_devices"
    [ "$(reboot_codes "$far_devices" 198.18.4.10) $(reboot_codes "$far_devices" 198.18.4.11)" = "1 1" ] \
        || fail "a directed broadcast with --yes reached $(jq -c '[.devices[] | {address, commands}]' "$far_devices")"
    [ "$(reboot_lines | sort | paste -sd,)" \
        = "198.18.4.255 $(mac_of "$far_devices" 198.18.4.10),198.18.4.255 $(mac_of "$far_devices" 198.18.4.11)" ] \
        || fail "reboot lines of the change log: $(reboot_lines)"

    kv reboot 198.18.1.30
    expect_status 1 "reboot of a silent address"
    expect_in "$work/err" "198.18.1.30 读取时没有应答，仍已发送重启命令；不知道有没有设备收到" "reboot of a silent address"
    [ ! -s "$work/out" ] || fail "reboot of a silent address printed $(cat "$work/out")"
    [ "$(reboot_lines | tail -1)" = "198.18.1.30 null" ] || fail "reboot of a silent address recorded as $(reboot_lines | tail -1)"
    kv reboot 198.18.1.10
    expect_status 0 "reboot of one device"
    dump_devices "$devices"
    [ "$(reboot_lines | tail -1)" = "198.18.1.10 $(mac_of "$devices" 198.18.1.10)" ] \
        || fail "reboot of one device recorded as $(reboot_lines | tail -1)"
}

# commission's reboot is a line of the change log with the unit's MAC.
case_reboot_record() {
    local factory=198.18.1.250
    ip -n "$dev" addr add "$factory/24" dev kcd0
    start_devices "$dev" "$devices" --device "$factory/24" --mac "$factory=02:4B:00:00:00:07" --boot-time 300 || return
    printf 'ip,deviceId\n198.18.1.27,SITE-27\n' >"$work/plan.csv"
    ip netns exec "$prog" timeout 60 "$korvane" commission "$work/plan.csv" --at "$factory" --log "$work/log.csv" --reboot-wait 10 \
        >"$work/out" 2>"$work/err"
    status=$?
    expect_status 0 "commission of one unit"
    [ "$(reboot_lines | paste -sd,)" = "$factory 02:4B:00:00:00:07" ] || fail "reboot lines of the change log: $(reboot_lines)"
}

# The checks before an address change: nothing is written when they refuse.
case_address_checks() {
    start_devices "$dev" "$devices" $(devices_args 10 11) || return
    kv write 198.18.1.10 --ip 198.18.1.11
    expect_status 2 "a taken address"
    expect_in "$work/err" "ip地址错误：--ip 198.18.1.11（已有另一台设备在用这个地址：02:4B:57:12:01:0B）" "a taken address"
    kv write 198.18.1.10 --gateway 198.18.2.1
    expect_status 2 "a gateway outside the network"
    expect_in "$work/err" "ip地址错误：--gateway 198.18.2.1（不在新地址的网段 198.18.1.0/24 内）" "a gateway outside the network"
    kv write 198.18.1.10 --ip 198.18.1.255
    expect_status 2 "the broadcast address"
    expect_in "$work/err" "ip地址错误：--ip 198.18.1.255（是 198.18.1.0/24 的广播地址，设备不能用）" "the broadcast address"
    kv write 198.18.1.10 --ip 203.0.113.5 --gateway 203.0.113.1
    expect_status 2 "an unreachable network"
    expect_in "$work/err" "本机的网络到不了 203.0.113.5：设备改用这个地址后，本机会失去这台设备（--ip；确实要这样做请加 --force）" \
        "an unreachable network"
    printf 'device,ip\n198.18.1.10,198.18.1.11\n' >"$work/plan.csv"
    kv apply "$work/plan.csv"
    expect_status 2 "a taken address in a plan"
    expect_in "$work/err" "plan.csv:2: ip地址错误：ip 198.18.1.11（已有另一台设备在用这个地址：02:4B:57:12:01:0B）" "a taken address in a plan"
    dump_devices "$devices"
    [ "$(jq '[.devices[].writes[]] | length' "$devices")" = 0 ] || fail "a refused address change wrote"

    kv write 198.18.1.10 --ip 203.0.113.5 --gateway 203.0.113.1 --force
    expect_status 0 "an unreachable network with --force"
    expect_in "$work/out" "198.18.1.10  已写入并核对" "an unreachable network with --force"
    # DHCP on: the network gives the address, nothing to check.
    kv write 198.18.1.11 --ip 198.18.1.10 --dhcp on
    expect_status 0 "a taken address with DHCP on"
}

# Three new devices with one factory address, plugged in one after another.
case_commission() {
    local factory=198.18.1.250
    ip -n "$dev" addr add "$factory/24" dev kcd0
    printf 'ip,mask,gateway,deviceId\n198.18.1.21,255.255.255.0,198.18.1.1,SITE-21\n198.18.1.22,255.255.255.0,198.18.1.1,SITE-22\n198.18.1.23,255.255.255.0,198.18.1.1,"SITE,23"\n' \
        >"$work/plan.csv"
    ip netns exec "$prog" "$korvane" commission "$work/plan.csv" --at "$factory" --log "$work/log.csv" --reboot-wait 10 \
        >"$work/out" 2>"$work/err" &
    local pid=$! n
    for n in 1 2 3; do
        local box="$work/box$n.json" appeared rows
        start_devices "$dev" "$box" --device "$factory/24" --mac "$factory=02:4B:00:00:00:0$n" --boot-time 2000 || return
        appeared=$(date +%s.%N)
        for _ in $(seq 1 300); do
            rows=$(($(wc -l <"$work/log.csv" 2>/dev/null || echo 1) - 1))
            [ "$rows" -ge "$n" ] && break
            sleep 0.1
        done
        [ "$rows" -ge "$n" ] || { fail "device $n not logged"; break; }
        echo "device $n: $(echo "$(date +%s.%N) - $appeared" | bc) s from plugged in to logged (boot 2000 ms)"
    done
    wait "$pid"
    status=$?
    expect_status 0 "commission of three devices"
    cat "$work/out" "$work/err"
    [ "$(head -1 "$work/log.csv")" = "mac,ip,deviceId,result,time" ] || fail "log header $(head -1 "$work/log.csv")"
    [ "$(tail -n +2 "$work/log.csv" | sed 's/,[^,]*$//')" = '02:4B:00:00:00:01,198.18.1.21,SITE-21,confirmed
02:4B:00:00:00:02,198.18.1.22,SITE-22,confirmed
02:4B:00:00:00:03,198.18.1.23,"SITE,23",confirmed' ] || fail "log: $(cat "$work/log.csv")"
    for n in 1 2 3; do
        expect_in "$work/out" "198.18.1.2$n  已重启，在新地址应答并核对（MAC 02:4B:00:00:00:0$n，原地址 $factory）" "commission line $n"
    done
    kv scan --json --wait 0.5
    [ "$(jq -r '[.[] | select(.source | startswith("198.18.1.2")) | .mac + "@" + .ip] | sort | join(" ")' "$work/out")" \
        = "02:4B:00:00:00:01@198.18.1.21 02:4B:00:00:00:02@198.18.1.22 02:4B:00:00:00:03@198.18.1.23" ] \
        || fail "after commission the scan finds $(jq -c '[.[] | [.mac, .ip]]' "$work/out")"

    # On a terminal: what it waits for and the rows left; Ctrl-C ends it
    # with 130 and the log holds its header only.
    printf 'ip\n198.18.1.24\n198.18.1.25\n' >"$work/plan2.csv"
    ip netns exec "$prog" script -qec "timeout --preserve-status -s INT 3 '$korvane' commission '$work/plan2.csv' --at $factory --log '$work/log2.csv'; echo \"exit status \$?\"" \
        "$work/terminal" >/dev/null 2>&1
    expect_in "$work/terminal" "等待 $factory 上的新设备（还剩 2 行，已完成 0 台）" "commission on a terminal"
    expect_in "$work/terminal" "已完成 0 台，失败 0 台，计划还剩 2 行" "commission interrupted"
    expect_in "$work/terminal" "exit status 130" "commission interrupted"
    [ "$(cat "$work/log2.csv")" = "mac,ip,deviceId,result,time" ] || fail "log of an interrupted commission: $(cat "$work/log2.csv")"
}

# Not a test: the "New site" session shown in the README, printed as it runs.
case_new_site_demo() {
    local factory=198.18.1.250
    ip -n "$dev" addr add "$factory/24" dev kcd0
    cd "$work"
    printf 'ip,mask,gateway,serverAddr,deviceId\n198.18.1.21,255.255.255.0,198.18.1.1,collector.example,HALL-A-01\n198.18.1.22,255.255.255.0,198.18.1.1,collector.example,HALL-A-02\n198.18.1.23,255.255.255.0,198.18.1.1,collector.example,HALL-A-03\n' >box.csv
    echo '$ cat box.csv'; cat box.csv; echo
    echo "\$ korvane commission box.csv --at $factory --log box-log.csv"
    ip netns exec "$prog" "$korvane" commission box.csv --at "$factory" --log box-log.csv >out.txt 2>&1 &
    local pid=$! n
    for n in 1 2 3; do
        start_devices "$dev" "$work/box$n.json" --device "$factory/24" --mac "$factory=02:4B:00:00:00:0$n" || return
        for _ in $(seq 1 300); do
            [ "$(($(wc -l <box-log.csv 2>/dev/null || echo 1) - 1))" -ge "$n" ] && break
            sleep 0.1
        done
    done
    wait "$pid"
    local code=$?
    cat out.txt
    echo "(exit status $code)"
    echo
    echo '$ cat box-log.csv'; cat box-log.csv; echo
    echo "\$ korvane write 198.18.1.23 --ip 198.18.1.30 --reboot"
    ip netns exec "$prog" "$korvane" write 198.18.1.23 --ip 198.18.1.30 --reboot 2>&1
    echo "(exit status $?)"
    echo
    echo "\$ korvane write 198.18.1.21 --ip 198.18.1.22"
    ip netns exec "$prog" "$korvane" write 198.18.1.21 --ip 198.18.1.22 2>&1
    echo "(exit status $?)"
    echo
    echo "\$ korvane write 198.18.1.21 --ip 10.99.0.21 --gateway 10.99.0.1"
    ip netns exec "$prog" "$korvane" write 198.18.1.21 --ip 10.99.0.21 --gateway 10.99.0.1 2>&1
    echo "(exit status $?)"
}

# --json reports of write, apply and restore: one object per device.
case_change_reports() {
    head -c 768 /dev/zero >"$work/blank.bin"
    start_devices "$dev" "$devices" $(devices_args 10 12) --memory "198.18.1.12=$work/blank.bin" || return
    kv read 198.18.1.10 --json
    local port mac
    port=$(jq '.[0].serverPort' "$work/out")
    mac=$(jq -r '.[0].mac' "$work/out")
    kv write 198.18.1.10 --server-port 9000 --dry-run --json
    expect_status 0 "write --dry-run --json"
    [ "$(jq -c --arg mac "$mac" '.[0] | [.address, .mac == $mac, .result, .fields.serverPort.before, .fields.serverPort.after]' "$work/out")" \
        = "[\"198.18.1.10\",true,\"would-change\",$port,9000]" ] || fail "dry run reported $(cat "$work/out")"
    dump_devices "$devices"
    [ "$(jq '[.devices[].writes[]] | length' "$devices")" = 0 ] || fail "--dry-run --json wrote"
    kv write 198.18.1.10 --server-port 9000 --json
    expect_status 0 "write --json"
    [ "$(jq -c '.[0] | [.result, .fields.serverPort.after, .message]' "$work/out")" = '["confirmed",9000,""]' ] \
        || fail "write reported $(cat "$work/out")"
    kv write 198.18.1.10 --server-port 9000 --json
    [ "$(jq -c '.[0] | [.result, .fields]' "$work/out")" = '["unchanged",{}]' ] || fail "second write reported $(cat "$work/out")"
    kv write 198.18.1.10 --server-port 9000 --dry-run --json
    [ "$(jq -r '.[0].result' "$work/out")" = unchanged ] || fail "second dry run reported $(cat "$work/out")"
    kv write 198.18.1.30 --server-port 80 --json
    expect_status 1 "write --json to a silent address"
    [ "$(jq -c '.[0] | [.result, .mac, .message]' "$work/out")" = '["skipped",null,"设备没有应答，没有写入：198.18.1.30"]' ] \
        || fail "silent device reported $(cat "$work/out")"

    printf 'device,serverPort\n198.18.1.10,9000\n198.18.1.11,9001\n' >"$work/plan.csv"
    kv apply "$work/plan.csv" --json
    expect_status 0 "apply --json"
    [ "$(jq -c '[.[] | [.address, .result]]' "$work/out")" = '[["198.18.1.10","unchanged"],["198.18.1.11","confirmed"]]' ] \
        || fail "apply reported $(cat "$work/out")"
    # 198.18.1.12 was never set up: its card number 0 is refused, and it
    # alone is left unwritten.
    printf 'device,serverPort\n198.18.1.11,9002\n198.18.1.12,81\n' >"$work/plan.csv"
    kv apply "$work/plan.csv" --json
    expect_status 1 "apply --json with a refused device"
    [ "$(jq -c '[.[] | [.address, .result]]' "$work/out")" = '[["198.18.1.11","confirmed"],["198.18.1.12","refused"]]' ] \
        || fail "refused plan reported $(cat "$work/out")"
    jq -e '.[1].message | contains("卡号错误")' "$work/out" >/dev/null || fail "refusal without its message: $(cat "$work/out")"

    kv backup "$work/site.json" --broadcast 198.18.1.255
    kv write 198.18.1.11 --server-port 9100
    kv restore "$work/site.json" 198.18.1.10 198.18.1.11 --json
    expect_status 0 "restore --json"
    [ "$(jq -c '[.[] | [.address, .result, .fields.serverPort.after]]' "$work/out")" \
        = '[["198.18.1.10","unchanged",null],["198.18.1.11","confirmed",9002]]' ] || fail "restore reported $(cat "$work/out")"
}

# The change log of the tool's writes and commands, history, and revert.
case_history_revert() {
    start_devices "$dev" "$devices" $(devices_args 10 11) || return
    kv read 198.18.1.10 --json
    cp "$work/out" "$work/read.json"
    local mac
    mac=$(jq -r '.[0].mac' "$work/read.json")
    kv write 198.18.1.10 --server-port 9000 --device-id AB-01 --server-addr collector.example
    expect_status 0 "write"
    [ "$(wc -l <"$changes")" = 1 ] || fail "the write left $(wc -l <"$changes") lines"
    jq -e --arg mac "$mac" 'select(.program == "korvane" and .action == "write" and .device == "198.18.1.10"
            and .mac == $mac and .verdict == "confirmed" and .user != null and .host != null
            and .fields.serverPort.after == 9000 and .fields.deviceId.after == "AB-01")' "$changes" >/dev/null \
        || fail "the log line: $(cat "$changes")"
    [ "$(jq -c '[.fields.serverPort.before, .fields.deviceId.before, .fields.serverAddr.before]' "$changes")" \
        = "$(jq -c '.[0] | [.serverPort, .deviceId, .serverAddr]' "$work/read.json")" ] \
        || fail "before values $(jq -c .fields "$changes") are not those read: $(cat "$work/read.json")"
    kv write 198.18.1.10 --server-port 9000
    [ "$(wc -l <"$changes")" = 1 ] || fail "a write of values the device holds was recorded"
    kv reboot 198.18.1.11
    [ "$(jq -c -s '.[1] | [.action, .device, .verdict]' "$changes")" = '["reboot","198.18.1.11","sent"]' ] \
        || fail "reboot recorded as $(tail -1 "$changes")"

    kv history
    expect_status 0 "history"
    expect_in "$work/out" "serverPort: $(jq '.[0].serverPort' "$work/read.json") -> 9000" "history"
    kv history --device "$mac" --json
    [ "$(jq -c '[.[] | .action]' "$work/out")" = '["write"]' ] || fail "history --device MAC gave $(cat "$work/out")"
    kv history --csv --device 198.18.1.11
    [ "$(wc -l <"$work/out")" = 2 ] || fail "history --csv: $(cat "$work/out")"
    kv history --since "$(date -d tomorrow +%F)" --json
    [ "$(jq length "$work/out")" = 0 ] || fail "history --since tomorrow gave $(cat "$work/out")"

    kv revert "$mac"
    expect_status 0 "revert without --yes"
    expect_in "$work/out" "198.18.1.10  serverPort: 9000 -> $(jq '.[0].serverPort' "$work/read.json")" "revert without --yes"
    expect_in "$work/err" "--yes" "revert without --yes"
    [ "$(wc -l <"$changes")" = 2 ] || fail "revert without --yes was recorded"
    kv revert "$mac" --yes --json
    expect_status 0 "revert --yes"
    [ "$(jq -r '.[0].result' "$work/out")" = confirmed ] || fail "revert reported $(cat "$work/out")"
    kv read 198.18.1.10 --json
    [ "$(jq -c '.[0] | del(.complete)' "$work/out")" = "$(jq -c '.[0] | del(.complete)' "$work/read.json")" ] \
        || fail "after revert the device holds $(jq -c '.[0] | del(.cardList)' "$work/out")"
    [ "$(jq -c -s '.[2] | [.action, .verdict, .fields.serverPort.before, .fields.serverPort.after]' "$changes")" \
        = "[\"write\",\"confirmed\",9000,$(jq '.[0].serverPort' "$work/read.json")]" ] || fail "revert recorded as $(tail -1 "$changes")"
    kv revert 198.18.1.11
    expect_status 2 "revert of a device never written"
    expect_in "$work/err" "修改记录里没有这台设备已确认的修改：198.18.1.11" "revert of a device never written"

    # A log that cannot be written stops nothing.
    rm -rf "$XDG_STATE_HOME"
    : >"$XDG_STATE_HOME"
    kv write 198.18.1.10 --server-port 9001
    expect_status 0 "write with the log unwritable"
    expect_in "$work/err" "无法写入修改记录" "write with the log unwritable"
    expect_in "$work/out" "198.18.1.10  已写入并核对" "write with the log unwritable"
}

# mac_of DUMPFILE ADDRESS: the MAC of the (one) emulated device at the address.
mac_of() {
    jq -r --arg a "$2" '.devices[] | select(.address == $a) | .mac' "$1"
}

# Devices on DHCP get other addresses after a power cut: here two devices
# swap theirs. restore finds each saved device by its MAC and gives it its
# own settings back; --by-address says that the MACs differ.
case_restore_by_mac() {
    start_devices "$dev" "$devices" $(devices_args 10 12) || return
    printf 'device,deviceId,serverPort,dhcp\n198.18.1.10,KV-A,7010,on\n198.18.1.11,KV-B,7011,on\n' >"$work/plan.csv"
    kv apply "$work/plan.csv"
    expect_status 0 "settings before the backup"
    kv backup "$work/site.json"
    expect_status 0 "backup"
    [ "$(jq '[.devices[] | select(.mac | test("^([0-9A-F]{2}:){5}[0-9A-F]{2}$"))] | length' "$work/site.json")" = 3 ] \
        || fail "backup without a MAC for every device: $(jq -c '[.devices[].mac]' "$work/site.json")"
    dump_devices "$devices"
    local mac_a mac_b
    mac_a=$(mac_of "$devices" 198.18.1.10)
    mac_b=$(mac_of "$devices" 198.18.1.11)
    jq -r '.devices[] | select(.address == "198.18.1.10") | .memory' "$devices" >"$work/a.hex"
    jq -r '.devices[] | select(.address == "198.18.1.11") | .memory' "$devices" >"$work/b.hex"
    kill "${ns_emulator_pid[$devices]}"
    wait "${ns_emulator_pid[$devices]}" 2>/dev/null
    # The same two devices, each at the other's address.
    local swapped="$work/swapped.json"
    start_devices "$dev" "$swapped" $(devices_args 10 12) --memory 198.18.1.10="$work/b.hex" --memory 198.18.1.11="$work/a.hex" || return
    dump_devices "$swapped"
    [ "$(mac_of "$swapped" 198.18.1.11)" = "$mac_a" ] || fail "device A is not at 198.18.1.11"
    printf 'device,deviceId,serverPort\n198.18.1.10,X-10,9010\n198.18.1.11,X-11,9011\n' >"$work/plan.csv"
    kv apply "$work/plan.csv"
    expect_status 0 "changes after the swap"

    kv restore "$work/site.json" --by-address --dry-run
    expect_status 0 "restore --by-address --dry-run"
    expect_in "$work/err" "198.18.1.10：MAC 与备份不同（备份 $mac_a，现在 $mac_b），按地址写回" "restore --by-address"
    expect_in "$work/err" "198.18.1.11：MAC 与备份不同（备份 $mac_b，现在 $mac_a），按地址写回" "restore --by-address"
    expect_in "$work/out" "198.18.1.10  deviceId: X-10 -> KV-A" "restore --by-address --dry-run"

    kv restore "$work/site.json" --json
    expect_status 0 "restore by MAC"
    [ "$(jq -c '[.[] | select(.result == "confirmed") | .address] | sort' "$work/out")" = '["198.18.1.10","198.18.1.11"]' ] \
        || fail "restore by MAC reported $(cat "$work/out")"
    kv scan --json
    [ "$(jq -r --arg m "$mac_a" '.[] | select(.mac == $m) | [.source, .deviceId, (.serverPort | tostring)] | join(" ")' "$work/out")" \
        = "198.18.1.11 KV-A 7010" ] || fail "device A holds $(jq -c --arg m "$mac_a" '.[] | select(.mac == $m)' "$work/out")"
    [ "$(jq -r --arg m "$mac_b" '.[] | select(.mac == $m) | [.source, .deviceId, (.serverPort | tostring)] | join(" ")' "$work/out")" \
        = "198.18.1.10 KV-B 7011" ] || fail "device B holds $(jq -c --arg m "$mac_b" '.[] | select(.mac == $m)' "$work/out")"

    # A saved device that is not on the network is named; the others are written.
    jq '.devices[0].mac = "02:00:00:00:00:99"' "$work/site.json" >"$work/gone.json"
    kv restore "$work/gone.json"
    expect_status 1 "restore of a device not heard"
    expect_in "$work/err" "没有找到这台设备（没有应答），没有写入：02:00:00:00:00:99" "restore of a device not heard"
    # A card must be kept as text.
    jq '.devices[1].card = 12345678' "$work/site.json" >"$work/number.json"
    kv restore "$work/number.json"
    expect_status 2 "restore of a card given as a number"
    expect_in "$work/err" "card 须是 8 位十六进制数字的字符串" "restore of a card given as a number"
    # A backup file that cannot be written is found before the scan.
    kv backup "$work/no/such/folder/site.json"
    expect_status 3 "backup to a folder that does not exist"
}

# A plan row may name its device by MAC; a MAC heard at an address that two
# devices share is refused, and a MAC not heard is named.
case_plan_by_mac() {
    start_devices "$dev" "$devices" $(devices_args 10 12) --shared 198.18.1.12=1 || return
    dump_devices "$devices"
    local mac_b shared
    mac_b=$(mac_of "$devices" 198.18.1.11)
    shared=$(jq -r '[.devices[] | select(.address == "198.18.1.12") | .mac][0]' "$devices")
    printf 'device,serverPort\n%s,7777\n198.18.1.10,7778\n' "$(tr 'A-F:' 'a-f-' <<<"$mac_b")" >"$work/plan.csv"
    kv apply "$work/plan.csv"
    expect_status 0 "apply with a MAC row"
    expect_in "$work/out" "198.18.1.11  已写入并核对" "apply with a MAC row"
    kv read 198.18.1.11 --json
    [ "$(jq '.[0].serverPort' "$work/out")" = 7777 ] || fail "the MAC row reached $(cat "$work/out")"
    kv write "$mac_b" --server-port 7779
    expect_status 0 "write to a MAC"
    expect_in "$work/out" "198.18.1.11  已写入并核对" "write to a MAC"
    kv write 02:00:00:00:00:99 --server-port 7779
    expect_status 1 "write to a MAC not heard"

    printf 'device,serverPort\n%s,7001\n02:00:00:00:00:99,7002\n198.18.1.10,7003\n' "$shared" >"$work/plan.csv"
    kv apply "$work/plan.csv"
    expect_status 1 "apply with a MAC at a shared address and one not heard"
    expect_in "$work/err" "地址冲突：198.18.1.12" "a MAC at a shared address"
    expect_in "$work/err" "plan.csv:3: 没有找到这台设备（没有应答），没有写入：02:00:00:00:00:99" "a MAC not heard"
    expect_in "$work/out" "198.18.1.10  已写入并核对" "the other row"
    dump_devices "$devices"
    [ "$(jq -c '[.devices[] | select(.address == "198.18.1.12") | .writes | length]' "$devices")" = '[0,0]' ] \
        || fail "the shared address was written"

    # One device named twice, by address and by MAC: the whole plan is refused.
    printf 'device,serverPort\n198.18.1.11,7001\n%s,7002\n' "$mac_b" >"$work/plan.csv"
    kv apply "$work/plan.csv"
    expect_status 2 "one device in two rows"
    expect_in "$work/err" "设备重复：$mac_b 与 198.18.1.11 是同一台设备（198.18.1.11）" "one device in two rows"
    # A new IP where a device seen in the scan answers (198.18.1.10 has DHCP off).
    printf 'device,ip\n%s,198.18.1.11\n' "$(mac_of "$devices" 198.18.1.10)" >"$work/plan.csv"
    kv apply "$work/plan.csv"
    expect_status 2 "a new IP another device uses"
    expect_in "$work/err" "已有另一台设备在用这个地址" "a new IP another device uses"

    # A broadcast reboot needs --yes.
    kv reboot 198.18.1.255
    expect_status 2 "reboot of a broadcast address"
    expect_in "$work/err" "198.18.1.255 是广播地址" "reboot of a broadcast address"
    kv reboot 255.255.255.255
    expect_status 2 "reboot of the limited broadcast"
}

# Two devices on 198.18.1.250, each on a link of its own: a broadcast
# reaches both, a unicast only the one the tool's neighbour entry points at,
# and the other after it announces itself.
case_own_link_arp() {
    local factory=198.18.1.250
    start_devices "$dev" "$devices" $(own_link_args) --device "$factory" --shared "$factory=1" || return
    dump_devices "$devices"
    local macs
    macs=$(jq -r '[.devices[].mac] | join(" ")' "$devices")
    [ "$(jq -r '[.devices[].link] | unique | length' "$devices")" = 2 ] || fail "links $(jq -c '[.devices[].link]' "$devices")"
    for mac in $macs; do
        [ "$(ip -n "$dev" -br link show "kv$(tr -d : <<<"${mac,,}")" | awk '{print toupper($3)}')" = "$mac" ] \
            || fail "no link with the MAC $mac"
    done
    kv scan --json
    [ "$(jq -r --arg a "$factory" '.[] | select(.source == $a) | .macs | sort | join(" ")' "$work/out")" = "$macs" ] \
        || fail "the broadcast heard $(cat "$work/out")"

    unicast_replies() {  # MAC: unicast replies that device sent (every device without MAC)
        jq --arg m "${1:-}" '[.devices[] | select($m == "" or .mac == $m) | .replies[] | select(.delivery == "unicast" and .outcome == "sent")] | length' "$devices"
    }
    # One read of block 0, sent by unicast from the tool's namespace, and the
    # dump once its reply is out.
    unicast_read() {
        dump_devices "$devices"
        local before
        before=$(unicast_replies)
        ns_send "$prog" "$factory" 8888 010A0000
        for _ in $(seq 1 30); do
            sleep 0.1
            dump_devices "$devices"
            [ "$(unicast_replies)" -gt "$before" ] && break
        done
        sleep 0.2  # a second reply, if one came, would be out by now
        dump_devices "$devices"
    }
    unicast_read
    local first other
    first=$(ns_neighbour "$prog" "$factory")
    other=$(tr ' ' '\n' <<<"$macs" | grep -vx "$first")
    [ -n "$first" ] && [ "$(wc -w <<<"$other")" = 1 ] || { fail "the tool's neighbour entry: '$first'"; return; }
    [ "$(unicast_replies "$first")/$(unicast_replies "$other")" = 1/0 ] \
        || fail "unicast to $factory reached $first $(unicast_replies "$first") times, $other $(unicast_replies "$other") times"

    device_command "$devices" "announce $other"
    sleep 0.2
    [ "$(ns_neighbour "$prog" "$factory")" = "$other" ] || fail "after the announcement the entry is $(ns_neighbour "$prog" "$factory")"
    unicast_read
    [ "$(unicast_replies "$first")/$(unicast_replies "$other")" = 1/1 ] \
        || fail "after $other announced itself: $first $(unicast_replies "$first"), $other $(unicast_replies "$other")"
    # Replies leave from the shared address on each device's own link.
    [ "$(jq -c '[.devices[].address] | unique' "$devices")" = "[\"$factory\"]" ] || fail "addresses $(jq -c '[.devices[].address]' "$devices")"
    # One ARP request from the first, as a device sends before a reply, and
    # the tool's entry points back at it.
    device_command "$devices" "ask $first 198.18.1.1"
    sleep 0.2
    [ "$(ns_neighbour "$prog" "$factory")" = "$first" ] || fail "after $first asked for the tool the entry is $(ns_neighbour "$prog" "$factory")"
    unicast_read
    [ "$(unicast_replies "$first")/$(unicast_replies "$other")" = 2/1 ] \
        || fail "after $first asked: $first $(unicast_replies "$first"), $other $(unicast_replies "$other")"
    # The other takes over in the middle of a sequence: once the first has
    # heard two more datagrams, the third goes to the other.
    device_command "$devices" "after $first 2 announce $other"
    unicast_read
    unicast_read
    unicast_read
    [ "$(unicast_replies "$first")/$(unicast_replies "$other")" = 4/2 ] \
        || fail "a takeover after two datagrams: $first $(unicast_replies "$first"), $other $(unicast_replies "$other")"
}

# A device whose address lies outside every network of the tool's machine,
# on the tool's link (a factory default, a unit from another site): scan and
# read mark it, and a write, its read-back, a reboot and the follow-up reach
# it out of the adapter it answered on, with no privilege and no route.
case_other_subnet() {
    start_devices "$dev" "$devices" $(own_link_args) --device 198.18.1.60/24 --device 198.18.5.10/24 || return
    kv scan --json
    expect_status 0 "scan"
    [ "$(jq -c '[.[] | [.source, .otherSubnet]] | sort' "$work/out")" = '[["198.18.1.60",null],["198.18.5.10","kcp0"]]' ] \
        || fail "scan marked $(jq -c '[.[] | [.source, .otherSubnet]]' "$work/out")"
    expect_in "$work/err" "198.18.5.10（网卡 kcp0）" "scan"
    kv scan
    expect_in "$work/out" "其他子网（网卡）" "scan table"
    kv read 198.18.5.10 --json
    expect_status 0 "read"
    [ "$(jq -r '.[0].otherSubnet' "$work/out")" = kcp0 ] || fail "read did not mark it: $(cat "$work/out")"
    kv write 198.18.5.10 --server-port 9999
    expect_status 0 "write"
    expect_in "$work/out" "198.18.5.10  已写入并核对" "write"
    kv write 198.18.5.10 --ip 198.18.5.20 --dhcp off --reboot
    expect_status 0 "write and follow"
    expect_in "$work/out" "198.18.5.20  已重启，在新地址应答并核对" "write and follow"
    # The new address is asked for on that link before the device answers there.
    ! grep -q "failed" "$work/err" || fail "write and follow said: $(cat "$work/err")"
    kv read 198.18.5.20 --json
    expect_status 0 "read at the new address"
    [ "$(jq -c '.[0] | [.serverPort, .ip, .otherSubnet]' "$work/out")" = '[9999,"198.18.5.20","kcp0"]' ] \
        || fail "read at the new address gave $(cat "$work/out")"
    # Nothing answers there on any link, and no route leads there.
    kv read 198.18.6.10
    expect_status 3 "read of an address nothing reaches"
    expect_in "$work/err" "198.18.6.10" "read of an address nothing reaches"
}

# memory_image IP DEVICE_ID_HEX SERVER_HEX: a device's 768 bytes in hex, with
# the device ID and the server address given as bytes (any encoding).
memory_image() {
    local ip=$1 id=$2 server=$3 last
    last=$(printf '%02X' "${ip##*.}")
    pad() { local n=$(($2 * 2 - ${#1})); printf '%s%*s' "$1" "$n" '' | tr ' ' 0; }
    # MAC, port 5000, DHCP off, card 12345678; address, gateway, mask, DNS.
    printf '02AA000000%s8813000000007856341' "$last"
    printf '2C61201%sC61201FEFFFFFF00C6120101' "$last"
    pad "" 16
    pad "$id" 16
    pad "$server" 32
    pad "" 160
    pad "" 512
    echo
}

# memory_hex DUMP ADDRESS OFFSET SIZE: bytes of a device's memory in hex.
memory_hex() {
    jq -r --arg a "$2" '.devices[] | select(.address == $a) | .memory' "$1" | tr -d ' \n' | cut -c $(($3 * 2 + 1))-$((($3 + $4) * 2))
}

# A device ID stored in GBK ("大厅01") and a server address with GBK in it:
# a write of only the port stores them as they were, a backup and the change
# log keep their bytes, and revert and restore write those bytes back.
case_device_bytes() {
    local id=B4F3CCFC3031 server=7372762DB7FE2E6578616D706C65
    memory_image 198.18.1.10 "$id" "$server" >"$work/gbk.hex"
    start_devices "$dev" "$devices" --device 198.18.1.10/24 --memory "198.18.1.10=$work/gbk.hex" || return
    kv read 198.18.1.10 --json
    expect_status 0 "read of a GBK device ID"
    [ "$(jq -r '.[0].deviceId' "$work/out")" = $'\uFFFD\uFFFD\uFFFD\uFFFD01' ] || fail "device ID shown as $(jq '.[0].deviceId' "$work/out")"
    [ "$(jq -r '.[0].deviceIdHex + " " + .[0].serverAddrHex' "$work/out")" = "$id $server" ] \
        || fail "bytes beside the texts: $(jq -c '.[0]' "$work/out")"
    kv write 198.18.1.10 --server-port 9999
    expect_status 0 "write of the port alone"
    dump_devices "$devices"
    [ "$(memory_hex "$devices" 198.18.1.10 48 6)" = "$id" ] || fail "the write left the ID as $(memory_hex "$devices" 198.18.1.10 48 16)"
    [ "$(memory_hex "$devices" 198.18.1.10 64 14)" = "$server" ] || fail "the write left the server address as $(memory_hex "$devices" 198.18.1.10 64 32)"
    [ "$(memory_hex "$devices" 198.18.1.10 6 2)" = 0F27 ] || fail "port not written"
    kv backup "$work/gbk.json"
    expect_status 0 "backup"
    [ "$(jq -r '.devices[0].deviceIdHex' "$work/gbk.json")" = "$id" ] || fail "backup without the ID's bytes: $(cat "$work/gbk.json")"
    kv write 198.18.1.10 --device-id NEW-01 --server-addr plain.example
    expect_status 0 "write of new texts"
    jq -e 'select(.fields.deviceId) | .fields.deviceId.beforeHex == "'"$id"'"' "$changes" >/dev/null \
        || fail "the change log without the ID's bytes: $(tail -1 "$changes")"
    kv revert 198.18.1.10 --yes
    expect_status 0 "revert of new texts"
    dump_devices "$devices"
    [ "$(memory_hex "$devices" 198.18.1.10 48 6)" = "$id" ] || fail "revert left the ID as $(memory_hex "$devices" 198.18.1.10 48 16)"
    [ "$(memory_hex "$devices" 198.18.1.10 64 14)" = "$server" ] || fail "revert left the server address as $(memory_hex "$devices" 198.18.1.10 64 32)"
    kv write 198.18.1.10 --device-id NEW-02 --server-addr plain.example
    expect_status 0 "write of new texts again"
    kv restore "$work/gbk.json"
    expect_status 0 "restore of GBK texts"
    dump_devices "$devices"
    [ "$(memory_hex "$devices" 198.18.1.10 48 16)" = "${id}00000000000000000000" ] || fail "restore left the ID as $(memory_hex "$devices" 198.18.1.10 48 16)"
    [ "$(memory_hex "$devices" 198.18.1.10 64 14)" = "$server" ] || fail "restore left the server address as $(memory_hex "$devices" 198.18.1.10 64 32)"
}

# A device ID that holds a terminal escape (clear the screen) and a server
# address with a line break: escaped in the table and in messages, escaped
# by JSON, kept exact and quoted in CSV.
case_hostile_texts() {
    # ESC [ 2 J "ID"; "evil" CR LF "fake"
    memory_image 198.18.1.10 1B5B324A4944 6576696C0D0A66616B65 >"$work/esc.hex"
    start_devices "$dev" "$devices" --device 198.18.1.10/24 --memory "198.18.1.10=$work/esc.hex" || return
    kv scan
    expect_status 0 "scan (table)"
    grep -q $'\e' "$work/out" && fail "an escape reached the table: $(od -c "$work/out" | head -5)"
    expect_in "$work/out" '\x1B[2JID' "scan (table)"
    expect_in "$work/out" 'evil\r\nfake' "scan (table)"
    kv scan --json
    [ "$(jq -r '.[0].deviceId' "$work/out")" = $'\e[2JID' ] || fail "JSON device ID $(jq '.[0].deviceId' "$work/out")"
    grep -q $'\e' "$work/out" && fail "an escape unescaped in JSON"
    kv scan --csv
    grep -qF "\"$(printf '\033[2JID')\"" "$work/out" || fail "CSV cell not the exact text quoted: $(od -c "$work/out" | tail -8)"
    kv write 198.18.1.10 --device-id ABC --dry-run
    expect_status 0 "write --dry-run"
    expect_in "$work/out" 'deviceId: \x1B[2JID -> ABC' "write --dry-run"
    grep -q $'\e' "$work/out" "$work/err" && fail "an escape reached the terminal in a message"
    return 0
}

# 2000 hosts that each forge one block-0 reply during a scan, half of them
# where the tool has no route (each send there fails): the scan keeps to its
# budget of asking again, standard error stays a few lines, and the devices
# are listed whole.
case_forged_replies() {
    [ -x "${KORVANE_FORGE_REPLIES:-}" ] || { fail "KORVANE_FORGE_REPLIES is not the forging program"; return; }
    start_devices "$dev" "$devices" $(devices_args 10 14) || return
    ip -n "$dev" route add local 198.18.16.0/20 dev lo
    ip -n "$prog" route add 198.18.16.0/21 via 198.18.1.10
    ip netns exec "$prog" timeout 120 "$korvane" scan --json >"$work/out" 2>"$work/err" &
    local pid=$!
    sleep 0.3
    # The unrouted first: they are the first asked again.
    ip netns exec "$dev" "$KORVANE_FORGE_REPLIES" 198.18.24.1 1000 198.18.1.1 || fail "forging failed"
    ip netns exec "$dev" "$KORVANE_FORGE_REPLIES" 198.18.16.1 1000 198.18.1.1 || fail "forging failed"
    wait "$pid"
    status=$?
    expect_status 1 "scan among forged replies"
    [ "$(jq '[.[] | select(.complete)] | length' "$work/out")" = 5 ] || fail "not the 5 devices whole: $(jq -c '[.[] | select(.complete) | .source]' "$work/out")"
    [ "$(jq length "$work/out")" = 2005 ] || fail "scan lists $(jq length "$work/out") sources"
    [ "$(wc -l <"$work/err")" -le 20 ] || fail "$(wc -l <"$work/err") lines on standard error: $(head -20 "$work/err")"
    expect_in "$work/err" "另有 1990 个地址应答不完整" "scan among forged replies"
    grep -q "UDP link: [0-9]* more sends failed" "$work/err" || fail "failed sends not summed up: $(head -20 "$work/err")"
}

# The state folder, the change log, the address cache and a backup are the
# user's alone; a link where the log goes is not followed; an output file
# that is the command's own input is refused before anything is sent.
case_private_files() {
    start_devices "$dev" "$devices" $(devices_args 10 11) || return
    umask 022
    kv scan
    kv write 198.18.1.10 --server-port 9001
    expect_status 0 "write"
    kv backup "$work/site.json"
    expect_status 0 "backup"
    local path mode
    for path in "$XDG_STATE_HOME/korvane:700" "$changes:600" "$XDG_CACHE_HOME/korvane:700" \
        "$XDG_CACHE_HOME/korvane/addresses:600" "$work/site.json:600"; do
        mode=$(stat -c %a "${path%:*}")
        [ "$mode" = "${path##*:}" ] || fail "${path%:*} is $mode, not ${path##*:}"
    done
    rm "$changes"
    ln -s "$work/elsewhere" "$changes"
    kv write 198.18.1.10 --server-port 9002
    [ -e "$work/elsewhere" ] && fail "the change log was written through a link: $(cat "$work/elsewhere")"
    expect_in "$work/err" "无法写入修改记录" "write with a link where the log goes"
    rm "$changes"
    ip -n "$dev" addr add 198.18.1.250/24 dev kcd0
    start_devices "$dev" "$work/box.json" --device 198.18.1.250/24 --mac "198.18.1.250=02:4B:00:00:00:01" || return
    printf 'ip,mask,gateway,deviceId\n198.18.1.21,255.255.255.0,198.18.1.1,SITE-21\n' >"$work/plan.csv"
    cp "$work/plan.csv" "$work/plan.before"
    ip netns exec "$prog" timeout 30 "$korvane" commission "$work/plan.csv" --at 198.18.1.250 --log "$work/plan.csv" \
        --reboot-wait 5 >"$work/out" 2>"$work/err"
    status=$?
    expect_status 2 "commission logging into its plan"
    expect_in "$work/err" "输出文件就是输入文件" "commission logging into its plan"
    cmp -s "$work/plan.csv" "$work/plan.before" || fail "the plan was changed: $(cat "$work/plan.csv")"
    plan_of 10 11 >"$changes"
    kv apply "$changes"
    expect_status 2 "apply of the change log"
    dump_devices "$devices"
    [ "$(jq '[.devices[] | select(.address == "198.18.1.11") | .writes[]] | length' "$devices")" = 0 ] \
        || fail "a refused command wrote"
}

# Devices on links of their own outside the tool's networks: one answers any
# asker over its link, one only askers in its own subnet (heard once the tool
# has an address there), one has no route back and answers a broadcast read
# by a broadcast.
case_own_link_routes() {
    start_devices "$dev" "$devices" $(own_link_args) --device 10.99.0.21 --device 10.99.0.22 --reply-route 10.99.0.22=subnet \
        --device 10.99.0.23 --reply-route 10.99.0.23=none || return
    kv scan --json
    [ "$(jq -c '[.[].source] | sort' "$work/out")" = '["10.99.0.21","10.99.0.23"]' ] || fail "scan heard $(jq -c '[.[].source]' "$work/out")"
    ns_address "$prog" kcp0 10.99.0.5/24
    kv scan --json
    [ "$(jq -c '[.[].source] | sort' "$work/out")" = '["10.99.0.21","10.99.0.22","10.99.0.23"]' ] \
        || fail "scan with an address in 10.99.0.0/24 heard $(jq -c '[.[].source]' "$work/out")"
    ns_send "$prog" 10.99.0.23 8888 010A0000
    sleep 0.3
    dump_devices "$devices"
    outcomes() {  # ADDRESS: that device's replies as delivery-outcome, each kind once
        jq -c --arg a "$1" '[.devices[] | select(.address == $a) | .replies[] | .delivery + "-" + .outcome] | unique' "$devices"
    }
    [ "$(outcomes 10.99.0.21)" = '["broadcast-sent"]' ] || fail "10.99.0.21: $(outcomes 10.99.0.21)"
    [ "$(outcomes 10.99.0.22)" = '["broadcast-sent","broadcast-unrouted"]' ] || fail "10.99.0.22: $(outcomes 10.99.0.22)"
    [ "$(outcomes 10.99.0.23)" = '["broadcast-sent","unicast-unrouted"]' ] || fail "10.99.0.23: $(outcomes 10.99.0.23)"
}

# start_box ADDRESS BOOT-MS JITTER-MS: a box of five units at ADDRESS, each on
# its own link, announcing itself after a boot of its own; dumped to $devices.
start_box() {
    start_devices "$dev" "$devices" $(own_link_args) --device "$1" --shared "$1=4" --boot-time "$2" --boot-jitter "$3" \
        --announce-on-boot all || return
    dump_devices "$devices"
}

# A box of five units on one factory address, each on its own link with its
# own MAC, each coming back from a reboot after a boot time of its own.
case_own_link_box() {
    local factory=198.18.1.250
    start_box "$factory" 300 1500 || return
    local macs
    macs=$(jq -r '[.devices[].mac] | sort | join(" ")' "$devices")
    [ "$(jq '[.devices[].link] | unique | length' "$devices")" = 5 ] || fail "links $(jq -c '[.devices[].link]' "$devices")"
    kv scan --json
    [ "$(jq -r --arg a "$factory" '.[] | select(.source == $a) | .macs | sort | join(" ")' "$work/out")" = "$macs" ] \
        || fail "scan heard $(cat "$work/out")"
    # The tool's neighbour entry of the address, for the units' announcements to move.
    ns_send "$prog" "$factory" 8888 010A0000
    sleep 0.2
    [ -n "$(ns_neighbour "$prog" "$factory")" ] || fail "the tool has no neighbour entry of $factory"
    device_command "$devices" "power-cycle all"
    for _ in $(seq 1 40); do
        sleep 0.1
        dump_devices "$devices"
        [ "$(jq '[.devices[].reboots[] | select(.finished)] | length' "$devices")" = 5 ] && break
    done
    [ "$(jq '[.devices[].reboots[] | select(.finished)] | length' "$devices")" = 5 ] || fail "not every unit came back: $(jq -c '[.devices[].reboots]' "$devices")"
    [ "$(jq '[.devices[].reboots[0].bootMs] | unique | length' "$devices")" = 5 ] || fail "boot times $(jq -c '[.devices[].reboots[0].bootMs]' "$devices")"
    [ "$(jq '[.devices[].reboots[0].bootMs | select(. >= 300 and . <= 1800)] | length' "$devices")" = 5 ] \
        || fail "boot times outside 300..1800 ms: $(jq -c '[.devices[].reboots[0].bootMs]' "$devices")"
    # Each unit announced itself when it came back: the last one back holds the entry.
    [ "$(ns_neighbour "$prog" "$factory")" = "$(jq -r '[.devices[] | {mac, ms: .reboots[0].bootMs}] | max_by(.ms) | .mac' "$devices")" ] \
        || fail "the entry of $factory is $(ns_neighbour "$prog" "$factory"), boot times $(jq -c '[.devices[] | [.mac, .reboots[0].bootMs]]' "$devices")"
    # One unit set up by other means: its address moves on its own link.
    local moved=${macs%% *}
    device_command "$devices" "move $moved 198.18.1.60/24"
    [ "$(ip -n "$dev" -4 -br addr show dev "kv$(tr -d : <<<"${moved,,}")" | awk '{print $3}')" = 198.18.1.60/24 ] \
        || fail "the moved unit's link holds $(ip -n "$dev" -4 -br addr show dev "kv$(tr -d : <<<"${moved,,}")")"
    kv scan --json
    [ "$(jq -r --arg a "$factory" '.[] | select(.source == $a) | .macs | sort | join(" ")' "$work/out")" = "${macs#* }" ] \
        || fail "after the reboot scan heard $(cat "$work/out")"
    [ "$(jq -r '.[] | select(.source == "198.18.1.60") | .mac' "$work/out")" = "$moved" ] || fail "198.18.1.60: $(cat "$work/out")"
}

# writes_of DUMPFILE ADDRESS: how many write datagrams the devices at the
# address stored, and how many commands they got, as "writes commands".
writes_of() {
    jq -r --arg a "$2" '[.devices[] | select(.address == $a)] | "\([.[].writes[]] | length) \([.[].commands[]] | length)"' "$1"
}
# A host answering with a device's MAC from a second address: scan, read and
# backup name both addresses; a change naming that MAC sends nothing.
case_same_mac() {
    local mac=02:4B:00:00:00:10
    start_devices "$dev" "$devices" $(devices_args 10 12) --mac 198.18.1.10=$mac --mac 198.18.1.11=$mac || return
    local named="同一 MAC 从多个地址应答：$mac（198.18.1.10 198.18.1.11）"
    kv scan --json
    expect_status 1 "scan with one MAC at two addresses"
    expect_in "$work/err" "$named" "scan"
    kv read 198.18.1.11
    expect_status 1 "read of one of the two addresses"
    expect_in "$work/err" "$named" "read"
    kv backup "$work/site.json"
    expect_status 1 "backup with one MAC at two addresses"
    expect_in "$work/err" "$named" "backup"
    kv write "$mac" --server-port 9999
    expect_status 1 "write to the MAC"
    expect_in "$work/err" "$named，没有写入" "write to the MAC"
    printf 'device,serverPort\n%s,9999\n198.18.1.12,9998\n' "$mac" >"$work/plan.csv"
    kv apply "$work/plan.csv"
    expect_status 1 "apply with a row naming the MAC"
    expect_in "$work/err" "plan.csv:2: $named" "apply with a row naming the MAC"
    expect_in "$work/out" "198.18.1.12  已写入并核对" "the other row"
    kv reboot "$mac"
    expect_status 1 "reboot of the MAC"
    expect_in "$work/err" "$named，没有发送重启命令" "reboot of the MAC"
    sleep 0.3
    dump_devices "$devices"
    [ "$(writes_of "$devices" 198.18.1.10) $(writes_of "$devices" 198.18.1.11)" = "0 0 0 0" ] \
        || fail "the MAC's addresses were sent $(writes_of "$devices" 198.18.1.10) and $(writes_of "$devices" 198.18.1.11)"
}

# A backup taken while two units shared an address keeps that entry marked;
# restore writes it into no device, and restores the others.
case_mixed_backup() {
    start_devices "$dev" "$devices" $(devices_args 10 11) --shared 198.18.1.10=1 || return
    kv backup "$work/site.json"
    expect_status 1 "backup of an address in conflict"
    [ "$(jq -c '[.devices[] | select(.conflict) | .source]' "$work/site.json")" = '["198.18.1.10"]' ] \
        || fail "backup marked $(jq -c '[.devices[] | {source, conflict}]' "$work/site.json")"
    [ "$(jq '.devices[] | select(.source == "198.18.1.10") | .macs | length' "$work/site.json")" = 2 ] \
        || fail "backup kept the MACs $(jq -c '[.devices[].macs]' "$work/site.json")"
    local kept other
    kept=$(jq -r '.devices[] | select(.source == "198.18.1.10") | .mac' "$work/site.json")
    other=$(jq -r '.devices[] | select(.source == "198.18.1.11") | .mac' "$work/site.json")
    kill "${ns_emulator_pid[$devices]}"
    wait "${ns_emulator_pid[$devices]}" 2>/dev/null
    # One of the two units remains, the other one's settings partly in its entry.
    local left="$work/left.json"
    start_devices "$dev" "$left" $(devices_args 10 11) --mac 198.18.1.10="$kept" --mac 198.18.1.11="$other" || return
    kv write 198.18.1.11 --server-port 7011
    kv restore "$work/site.json"
    expect_status 1 "restore of a backup with a mixed entry"
    expect_in "$work/err" "备份时这个地址有多台设备应答（地址冲突：198.18.1.10" "restore of the mixed entry"
    expect_in "$work/out" "198.18.1.11  已写入并核对" "restore of the other device"
    dump_devices "$left"
    [ "$(writes_of "$left" 198.18.1.10)" = "0 0" ] || fail "the remaining unit was written: $(writes_of "$left" 198.18.1.10)"
}

# Two fixed-address devices swap addresses, and a restore swaps them back:
# each address is held by the device that the same run moves away.
case_swap() {
    start_devices "$dev" "$devices" $(devices_args 10 12) --boot-time 500 || return
    printf 'device,dhcp,deviceId\n198.18.1.10,off,KV-A\n198.18.1.11,off,KV-B\n' >"$work/plan.csv"
    kv apply "$work/plan.csv"
    expect_status 0 "fixed addresses"
    kv backup "$work/site.json"
    expect_status 0 "backup"
    printf 'device,ip\n198.18.1.10,198.18.1.11\n198.18.1.11,198.18.1.10\n' >"$work/swap.csv"
    kv apply "$work/swap.csv" --reboot --reboot-wait 10
    expect_status 0 "apply of a swap"
    expect_in "$work/out" "198.18.1.11  已重启，在新地址应答并核对" "apply of a swap"
    expect_in "$work/out" "198.18.1.10  已重启，在新地址应答并核对" "apply of a swap"
    kv scan --json --wait 0.5
    [ "$(jq -r '[.[] | select(.deviceId | startswith("KV-")) | .deviceId + "@" + .source] | sort | join(" ")' "$work/out")" \
        = "KV-A@198.18.1.11 KV-B@198.18.1.10" ] || fail "after the swap: $(jq -c '[.[] | [.deviceId, .source]]' "$work/out")"
    kv restore "$work/site.json" --reboot --reboot-wait 10
    expect_status 0 "restore after the swap"
    kv scan --json --wait 0.5
    [ "$(jq -r '[.[] | select(.deviceId | startswith("KV-")) | .deviceId + "@" + .source] | sort | join(" ")' "$work/out")" \
        = "KV-A@198.18.1.10 KV-B@198.18.1.11" ] || fail "after the restore: $(jq -c '[.[] | [.deviceId, .source]]' "$work/out")"
    # An address held by a device that stays is still taken.
    printf 'device,ip\n198.18.1.10,198.18.1.12\n' >"$work/taken.csv"
    kv apply "$work/taken.csv"
    expect_status 2 "a new IP held by a device that stays"
    expect_in "$work/err" "已有另一台设备在用这个地址" "a new IP held by a device that stays"
}

# The unit of a logged change was replaced by another at the same address:
# revert names both and writes nothing.
case_revert_replaced() {
    start_devices "$dev" "$devices" $(devices_args 10 11) || return
    dump_devices "$devices"
    local mac
    mac=$(mac_of "$devices" 198.18.1.10)
    kv write 198.18.1.10 --server-port 9000
    expect_status 0 "write"
    kill "${ns_emulator_pid[$devices]}"
    wait "${ns_emulator_pid[$devices]}" 2>/dev/null
    local other=02:4B:00:00:00:BB replaced="$work/replaced.json"
    start_devices "$dev" "$replaced" $(devices_args 10 11) --mac 198.18.1.10=$other || return
    kv revert "$mac" --yes
    expect_status 1 "revert after the unit was replaced"
    expect_in "$work/err" "没有找到这台设备（没有应答），没有写入：$mac；在 198.18.1.10 应答的是另一台设备（MAC $other）" \
        "revert after the unit was replaced"
    dump_devices "$replaced"
    [ "$(writes_of "$replaced" 198.18.1.10)" = "0 0" ] || fail "the other unit was written: $(writes_of "$replaced" 198.18.1.10)"
    [ "$(jq -s 'length' "$changes")" = 1 ] || fail "the refused revert was recorded: $(tail -1 "$changes")"
}

# Ctrl-C while a unit is written: the write finishes and is verified, the
# unit is logged (in the commission log and the change log) and not
# rebooted, and the run ends with 130.
case_commission_interrupt() {
    local factory=198.18.1.250 box="$work/box.json"
    ip -n "$dev" addr add "$factory/24" dev kcd0
    printf 'ip,deviceId\n198.18.1.21,SITE-21\n198.18.1.22,SITE-22\n' >"$work/plan.csv"
    start_devices "$dev" "$box" --device "$factory/24" --mac "$factory=02:4B:00:00:00:01" --write-loss 0.3 --seed 3 || return
    ip netns exec "$prog" "$korvane" commission "$work/plan.csv" --at "$factory" --log "$work/log.csv" >"$work/out" 2>"$work/err" &
    local pid=$! written=0
    for _ in $(seq 1 200); do
        kill -USR1 "${ns_emulator_pid[$box]}"
        sleep 0.05
        written=$(jq '[.devices[].writes[]] | length' "$box" 2>/dev/null || echo 0)
        [ "${written:-0}" -gt 0 ] && break
    done
    [ "${written:-0}" -gt 0 ] || fail "the unit was never written"
    kill -INT "$pid"
    wait "$pid"
    status=$?
    expect_status 130 "commission interrupted during a write"
    expect_in "$work/err" "已中断：正在写入的设备 02:4B:00:00:00:01 会写完、核对并记入日志" "commission interrupted"
    [ "$(tail -n +2 "$work/log.csv" | cut -d, -f1-4)" = "02:4B:00:00:00:01,$factory,SITE-21,written-not-rebooted" ] \
        || fail "log of the interrupted commission: $(cat "$work/log.csv")"
    jq -e -s '.[-1] | select(.action == "write" and .mac == "02:4B:00:00:00:01" and .verdict == "confirmed"
            and .fields.ip.after == "198.18.1.21" and .fields.deviceId.after == "SITE-21")' "$changes" >/dev/null \
        || fail "change log of the commission: $(cat "$changes" 2>&1)"
    dump_devices "$box"
    [ "$(jq -r '.devices[0] | [(.commands | length), .deviceId // empty] | join(" ")' "$box")" = "0" ] \
        || fail "the unit was rebooted: $(jq -c '.devices[0].commands' "$box")"
    kv read "$factory" --json
    [ "$(jq -r '.[0] | [.ip, .deviceId] | join(" ")' "$work/out")" = "198.18.1.21 SITE-21" ] \
        || fail "the interrupted unit holds $(jq -c '.[0] | [.ip, .deviceId]' "$work/out")"
}

# Two units on one address, each on a link of its own: a unicast reaches
# the one the tool's neighbour entry points at. read and write see both by
# their broadcast pre-read, name the conflict and send the address nothing.
case_own_link_conflict() {
    local shared=198.18.1.60
    start_devices "$dev" "$devices" $(own_link_args) --device "$shared" --shared "$shared=1" || return
    dump_devices "$devices"
    local macs
    macs=$(jq -r '[.devices[].mac] | join(" ")' "$devices")
    kv read "$shared" --json
    expect_status 1 "read of two units on one address"
    expect_in "$work/err" "地址冲突：$shared" "read of two units on one address"
    for mac in $macs; do expect_in "$work/err" "$mac" "read names both MACs"; done
    kv write "$shared" --server-port 9999
    expect_status 1 "write to two units on one address"
    expect_in "$work/err" "地址冲突：$shared" "write to two units on one address"
    expect_not_in() {  # FILE TEXT WHAT
        ! grep -qF -- "$2" "$1" || fail "$3: '$2' in $(basename "$1")"
    }
    expect_not_in "$work/out" "已写入并核对" "write to two units on one address"
    sleep 0.3
    dump_devices "$devices"
    [ "$(writes_of "$devices" "$shared")" = "0 0" ] || fail "the shared address was sent $(writes_of "$devices" "$shared")"
    [ "$(jq '[.devices[].replies[] | select(.delivery == "unicast")] | length' "$devices")" = 0 ] \
        || fail "the shared address was read by unicast"
}

# commission on one switch with two units at the factory address: the
# broadcast polls hear both, and neither is written.
case_own_link_commission() {
    local factory=198.18.1.250
    printf 'ip,deviceId\n198.18.1.21,SITE-21\n' >"$work/plan.csv"
    start_devices "$dev" "$devices" $(own_link_args) --device "$factory" --shared "$factory=1" || return
    ip netns exec "$prog" "$korvane" commission "$work/plan.csv" --at "$factory" --log "$work/log.csv" >"$work/out" 2>"$work/err" &
    local pid=$!
    sleep 4
    kill -INT "$pid"
    wait "$pid"
    status=$?
    expect_status 130 "commission of two units on one switch"
    expect_in "$work/err" "2 台设备同时从 $factory 应答" "commission of two units on one switch"
    dump_devices "$devices"
    [ "$(writes_of "$devices" "$factory")" = "0 0" ] || fail "a unit was written: $(writes_of "$devices" "$factory")"
    [ "$(cat "$work/log.csv")" = "mac,ip,deviceId,result,time" ] || fail "log: $(cat "$work/log.csv")"
}

# A second unit plugged into the switch while the first is written, which
# announces itself (ARP) at the factory address: the first unit is stopped,
# neither is rebooted, and the log names both.
case_own_link_commission_disturbed() {
    local factory=198.18.1.250 first=02:4B:00:00:00:01 second=02:4B:00:00:00:02
    printf 'ip,deviceId\n198.18.1.21,SITE-21\n' >"$work/plan.csv"
    # The second unit waits elsewhere on the switch until it is plugged in.
    start_devices "$dev" "$devices" $(own_link_args) --device "$factory" --mac "$factory=$first" \
        --device 198.18.1.251 --mac "198.18.1.251=$second" || return
    ip netns exec "$prog" "$korvane" commission "$work/plan.csv" --at "$factory" --log "$work/log.csv" >"$work/out" 2>"$work/err" &
    local pid=$! written=0
    for _ in $(seq 1 200); do
        dump_devices "$devices"
        written=$(jq --arg m "$first" '[.devices[] | select(.mac == $m) | .writes[]] | length' "$devices")
        [ "${written:-0}" -gt 0 ] && break
        sleep 0.02
    done
    if [ "${written:-0}" = 0 ]; then
        fail "the first unit was never written"
        cat "$work/err" >&2
        kill "$pid"
        return
    fi
    device_command "$devices" "move $second $factory/24"
    device_command "$devices" "announce $second"
    wait "$pid"
    status=$?
    expect_status 1 "commission disturbed by a second unit"
    [ "$(tail -n +2 "$work/log.csv" | cut -d, -f1,4)" = "$first,conflict:$second" ] || fail "log: $(cat "$work/log.csv")"
    expect_in "$work/err" "$second" "the second unit named"
    dump_devices "$devices"
    [ "$(jq '[.devices[].commands[]] | length' "$devices")" = 0 ] || fail "a unit was rebooted: $(jq -c '[.devices[] | {mac, commands}]' "$devices")"
    jq -e -s --arg m "$first" '.[-1] | select(.action == "write" and .mac == $m and .verdict == "unconfirmed")' "$changes" >/dev/null \
        || fail "change log: $(cat "$changes" 2>&1)"
}

# A box of units on one factory address, plugged in one after another (the
# next when the one before it reboots, so that it may answer while that one
# boots), in one shared socket and on links of their own, where the tool's
# neighbour entry of the factory address must follow each new unit: each
# unit gets its own row, is written once and rebooted once, and answers at
# its row's address.
case_commission_in_turn() {
    local factory=198.18.1.250 setup macs n
    printf 'ip,dhcp,deviceId\n198.18.1.61,off,BOX-1\n198.18.1.62,off,BOX-2\n198.18.1.63,off,BOX-3\n198.18.1.64,off,BOX-4\n' >"$work/plan.csv"
    for setup in shared own-link; do
        local box="$work/$setup.json" args=()
        if [ "$setup" = shared ]; then
            ip -n "$dev" addr add "$factory/24" dev kcd0
        else
            ip -n "$dev" addr del "$factory/24" dev kcd0
            ip -n "$prog" neigh flush dev kcp0
            args=($(own_link_args))
        fi
        start_devices "$dev" "$box" "${args[@]}" --device "$factory/24" --shared "$factory=3" --plug-in-turn "$factory" \
            --mac "$factory=02:4B:00:00:00:01" --boot-time 1000 --boot-jitter 600 --seed 5 || return
        ip netns exec "$prog" timeout 120 "$korvane" commission "$work/plan.csv" --at "$factory" --log "$work/$setup.csv" \
            --reboot-wait 10 >"$work/out" 2>"$work/err"
        status=$?
        expect_status 0 "$setup: a box plugged in unit by unit"
        dump_devices "$box"
        stop_devices "$box"
        macs=$(jq -r '[.devices[].mac] | join(" ")' "$box")
        [ "$(tail -n +2 "$work/$setup.csv" | cut -d, -f1-4 | paste -sd' ')" = "$(n=0; for mac in $macs; do n=$((n + 1)); printf '%s,198.18.1.6%s,BOX-%s,confirmed ' "$mac" $n $n; done | sed 's/ $//')" ] \
            || fail "$setup: log $(cat "$work/$setup.csv")"
        [ "$(jq -c '[.devices[] | [(.commands | length), ([.writes[] | select(.result == "applied")] | length > 0), .address]]' "$box")" \
            = '[[1,true,"198.18.1.61"],[1,true,"198.18.1.62"],[1,true,"198.18.1.63"],[1,true,"198.18.1.64"]]' ] \
            || fail "$setup: the units hold $(jq -c '[.devices[] | {mac, address, commands: (.commands | length), writes: [.writes[].result]}]' "$box")"
        [ "$(jq '[.devices[] | [.writes[] | select(.result == "applied")] | length] | unique | length' "$box")" = 1 ] \
            || fail "$setup: a unit was written more than once: $(jq -c '[.devices[] | [.writes[] | select(.result == "applied")] | length]' "$box")"
        # Each unit asked for the tool's address by ARP as it first answered,
        # and so moved the tool's entry of the factory address to itself.
        [ "$setup" = shared ] || [ "$(ns_neighbour "$prog" "$factory")" = "${macs##* }" ] \
            || fail "$setup: the tool's entry of $factory names $(ns_neighbour "$prog" "$factory"), not the last unit ${macs##* }"
    done
}

# Units on links of their own plugged in one after another that know the
# tool's MAC from the start and so never ask for it by ARP: the tool's entry
# of the factory address would go on naming the unit before, which has left,
# for half a minute. As root the tool forgets the entry as it begins each
# new unit, says so once, and pins nothing: each unit gets its own row and
# is written once, and no permanent entry is left.
case_commission_stale_neighbour() {
    local factory=198.18.1.250 n rows
    printf 'ip,dhcp\n198.18.1.61,off\n198.18.1.62,off\n198.18.1.63,off\n' >"$work/plan.csv"
    ip netns exec "$prog" "$korvane" commission "$work/plan.csv" --at "$factory" --log "$work/log.csv" --reboot-wait 10 \
        >"$work/out" 2>"$work/err" &
    local pid=$!
    for n in 1 2 3; do
        start_devices "$dev" "$work/unit$n.json" $(own_link_args) --device "$factory/24" --mac "$factory=02:4B:00:00:00:0$n" \
            --boot-time 1000 || { kill "$pid"; return; }
        for _ in $(seq 1 900); do
            rows=$(($(wc -l <"$work/log.csv" 2>/dev/null || echo 1) - 1))
            [ "$rows" -ge "$n" ] && break
            sleep 0.1
        done
    done
    wait "$pid"
    status=$?
    expect_status 0 "units that never ask by ARP"
    [ "$(tail -n +2 "$work/log.csv" | cut -d, -f1,2,4 | paste -sd' ')" \
        = "02:4B:00:00:00:01,198.18.1.61,confirmed 02:4B:00:00:00:02,198.18.1.62,confirmed 02:4B:00:00:00:03,198.18.1.63,confirmed" ] \
        || fail "log: $(cat "$work/log.csv")"
    # The Windows build under wine changes no neighbour entry (no DeleteIpNetEntry2 there).
    local said=1
    [ -z "${KORVANE_WINE_ROOT:-}" ] || said=0
    [ "$(grep -c "删除本机 $factory 的邻居表项" "$work/err")" = "$said" ] || fail "the forgotten entry said $(grep -c "删除本机 $factory" "$work/err") times"
    for n in 1 2 3; do
        dump_devices "$work/unit$n.json"
        [ "$(jq -c '[.devices[0] | (.commands | length), ([.writes[] | select(.result == "applied")] | length), .address]' "$work/unit$n.json")" \
            = "[1,5,\"198.18.1.6$n\"]" ] || fail "unit $n: $(jq -c '.devices[0] | {address, commands, writes: [.writes[].result]}' "$work/unit$n.json")"
    done
    ! ip -n "$prog" neigh show nud permanent | grep -q . || fail "an entry was pinned: $(ip -n "$prog" neigh show nud permanent)"
}

# stop_devices DUMPFILE: that emulator ended.
stop_devices() {
    kill "${ns_emulator_pid[$1]}" 2>/dev/null
    wait "${ns_emulator_pid[$1]}" 2>/dev/null
}

# diff_fields FILE: "address field" of each field that differs, from diff --csv.
diff_fields() {
    tail -n +2 "$1" | awk -F, '$4 == "changed" { print $2 " " $5 }' | sort
}

# diff against a backup: nothing differs; a changed field; a saved device
# not heard; a device the file lacks. restore --dry-run names the same
# devices and fields.
case_diff() {
    start_devices "$dev" "$devices" $(devices_args 10 12) || return
    kv backup "$work/site.json" --wait 0.3
    expect_status 0 "backup"
    kv diff "$work/site.json" --wait 0.3
    expect_status 0 "diff, nothing differs"
    expect_in "$work/out" "备份里 3 台设备：3 台相同，0 台有差异，0 台没有应答" "diff, nothing differs"
    kv restore "$work/site.json" --dry-run --wait 0.3
    [ "$(grep -c '无需修改' "$work/out")" = 3 ] || fail "restore --dry-run of an unchanged site: $(cat "$work/out")"

    kv write 198.18.1.11 --server-port 9011 --device-id NEW-11
    expect_status 0 "write"
    local saved_port
    saved_port=$(jq '.devices[] | select(.source == "198.18.1.11") | .serverPort' "$work/site.json")
    kv diff "$work/site.json" --json --wait 0.3
    expect_status 1 "diff, a changed field"
    [ "$(jq -c --arg a 198.18.1.11 '.[] | select(.address == $a) | [.status, .fields.serverPort.saved, .fields.serverPort.now, .fields.deviceId.now]' "$work/out")" \
        = "[\"changed\",$saved_port,9011,\"NEW-11\"]" ] || fail "diff --json of a changed field: $(cat "$work/out")"
    [ "$(jq -c '[.[] | select(.status == "same") | .address] | sort' "$work/out")" = '["198.18.1.10","198.18.1.12"]' ] \
        || fail "diff --json names as the same $(jq -c '[.[] | select(.status == "same")]' "$work/out")"
    kv diff "$work/site.json" --wait 0.3
    expect_in "$work/out" "198.18.1.11  serverPort: $saved_port → 9011" "diff (table)"

    # Device .12 gone, a device at .13 that the file lacks, .10 changed too.
    stop_devices "$devices"
    local later="$work/later.json"
    start_devices "$dev" "$later" $(devices_args 10 11) --device 198.18.1.13/24 || return
    kv write 198.18.1.10 --gateway 198.18.1.254
    kv write 198.18.1.11 --server-port 9011 --device-id NEW-11
    kv diff "$work/site.json" --csv --wait 0.3
    expect_status 1 "diff, a device missing and a new one"
    [ "$(head -1 "$work/out")" = "mac,address,savedAddress,status,field,saved,now" ] || fail "diff --csv header $(head -1 "$work/out")"
    grep -q ",,198.18.1.12,missing," "$work/out" || fail "diff --csv does not name the missing device: $(cat "$work/out")"
    grep -q ",198.18.1.13,,new," "$work/out" || fail "diff --csv does not name the new device: $(cat "$work/out")"
    diff_fields "$work/out" >"$work/diff.fields"
    [ "$(tr '\n' ' ' <"$work/diff.fields")" = "198.18.1.10 gateway 198.18.1.11 deviceId 198.18.1.11 serverPort " ] \
        || fail "diff --csv fields: $(cat "$work/diff.fields")"
    kv restore "$work/site.json" --dry-run --wait 0.3
    expect_status 1 "restore --dry-run with a device missing"
    sed -n 's/^\(198[.0-9]*\)  \([A-Za-z]*\): .*/\1 \2/p' "$work/out" | sort >"$work/restore.fields"
    cmp -s "$work/diff.fields" "$work/restore.fields" \
        || fail "diff and restore --dry-run disagree: $(cat "$work/diff.fields") / $(cat "$work/restore.fields")"
    kv diff "$work/site.json" --wait 0.3
    expect_in "$work/out" "没有应答（备份里的设备）" "diff (table), a device missing"
    expect_in "$work/out" "198.18.1.13  备份里没有这台设备" "diff (table), a new device"
    # The same drift as metrics of one scan.
    local mac_10 mac_12
    mac_10=$(jq -r '.devices[] | select(.source == "198.18.1.10") | .mac' "$work/site.json")
    mac_12=$(jq -r '.devices[] | select(.source == "198.18.1.12") | .mac' "$work/site.json")
    kv scan --prometheus "$work/site.prom" --site "$work/site.json" --wait 0.3
    expect_status 0 "scan --prometheus --site"
    expect_in "$work/site.prom" "korvane_drift_fields{mac=\"$mac_10\",field=\"gateway\"} 1" "scan --prometheus --site"
    expect_in "$work/site.prom" "korvane_device_up{mac=\"$mac_12\",address=\"198.18.1.12\"} 0" "scan --prometheus --site"
    expect_in "$work/site.prom" "korvane_devices 3" "scan --prometheus --site"
    [ "$(grep -c '^korvane_drift_fields' "$work/site.prom")" = 3 ] || fail "scan --prometheus drift: $(cat "$work/site.prom")"
    ls "$work" | grep -q 'site.prom.' && fail "a temporary metrics file was left: $(ls "$work")"
    kv scan --prometheus "$work/no/such/folder/site.prom" --wait 0.3
    expect_status 3 "scan --prometheus to a folder that does not exist"
    kv scan --site "$work/site.json" --wait 0.3
    expect_status 2 "scan --site without --prometheus"

    printf '{"devices": [' >"$work/bad.json"
    kv diff "$work/bad.json" --wait 0.3
    expect_status 2 "diff of a bad file"
    expect_in "$work/err" "不是 JSON 文件" "diff of a bad file"
    kv diff "$work/no-such.json" --wait 0.3
    expect_status 2 "diff of a file that is not there"
}

# wait_for FILE JQ-FILTER WHAT: until a line of FILE matches (10 s at most).
wait_for() {
    for _ in $(seq 1 100); do
        [ -s "$1" ] && jq -e -s "[.[] | select($2)] | length > 0" "$1" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    fail "watch: no $3 in $(cat "$1")"
    return 1
}

# watch: devices appear, change, move, share an address, stop sharing it and
# vanish, each an event line and a change-log line; Ctrl-C ends it.
case_watch() {
    start_devices "$dev" "$devices" $(devices_args 10 11) || return
    kv write 198.18.1.10 --server-port 7001
    dump_devices "$devices"
    jq -r '.devices[] | select(.address == "198.18.1.10") | .memory' "$devices" >"$work/a1.hex"
    jq -r '.devices[] | select(.address == "198.18.1.11") | .memory' "$devices" >"$work/b.hex"
    kv write 198.18.1.10 --server-port 7002
    dump_devices "$devices"
    jq -r '.devices[] | select(.address == "198.18.1.10") | .memory' "$devices" >"$work/a2.hex"
    local mac_a mac_b
    mac_a=$(mac_of "$devices" 198.18.1.10)
    mac_b=$(mac_of "$devices" 198.18.1.11)
    stop_devices "$devices"

    local first="$work/first.json" second="$work/second.json" third="$work/third.json" events="$work/events"
    start_devices "$dev" "$first" $(devices_args 10 11) --memory 198.18.1.10="$work/a1.hex" --memory 198.18.1.11="$work/b.hex" || return
    ip netns exec "$prog" "$korvane" watch --interval 1 --wait 0.3 --json --prometheus "$work/korvane.prom" >"$events" 2>"$work/err" &
    local pid=$!
    wait_for "$events" ".event == \"appeared\" and .mac == \"$mac_b\" and .address == \"198.18.1.11\"" "appeared"
    wait_for "$events" ".event == \"appeared\" and .mac == \"$mac_a\"" "appeared"
    grep -q 'korvane_devices 2' "$work/korvane.prom" || fail "watch --prometheus: $(cat "$work/korvane.prom")"

    # A changed, B at another address, a new device C, two devices on one address.
    stop_devices "$first"
    start_devices "$dev" "$second" --device 198.18.1.10/24 --device 198.18.1.12/24 --device 198.18.1.13/24 --device 198.18.1.14/24 \
        --memory 198.18.1.10="$work/a2.hex" --memory 198.18.1.12="$work/b.hex" --shared 198.18.1.14=1 || return
    wait_for "$events" ".event == \"changed\" and .mac == \"$mac_a\" and .fields.serverPort.before == 7001 and .fields.serverPort.after == 7002" "changed"
    wait_for "$events" ".event == \"moved\" and .mac == \"$mac_b\" and .address == \"198.18.1.12\" and .from == \"198.18.1.11\"" "moved"
    wait_for "$events" ".event == \"appeared\" and .address == \"198.18.1.13\"" "appeared (C)"
    wait_for "$events" ".event == \"conflict\" and .address == \"198.18.1.14\" and (.macs | length) == 2" "conflict"
    grep -q 'korvane_conflicts 1' "$work/korvane.prom" || sleep 1.5
    grep -q 'korvane_conflicts 1' "$work/korvane.prom" || fail "watch --prometheus, a conflict: $(cat "$work/korvane.prom")"

    # C and both devices at .14 gone.
    stop_devices "$second"
    start_devices "$dev" "$third" --device 198.18.1.10/24 --device 198.18.1.12/24 \
        --memory 198.18.1.10="$work/a2.hex" --memory 198.18.1.12="$work/b.hex" || return
    wait_for "$events" ".event == \"conflict-ended\" and .address == \"198.18.1.14\"" "conflict-ended"
    wait_for "$events" ".event == \"vanished\" and .address == \"198.18.1.13\"" "vanished"
    kill -INT "$pid"
    wait "$pid"
    status=$?
    expect_status 130 "watch interrupted"
    [ "$(jq -s '[.[] | select(.event == "moved" or .event == "changed")] | length' "$events")" = 2 ] \
        || fail "watch: more than one move and one change: $(cat "$events")"
    [ "$(jq -s '[.[] | select(.event == "vanished")] | length' "$events")" = 3 ] \
        || fail "watch: not three devices vanished: $(cat "$events")"
    [ "$(jq -s "[.[] | select(.action == \"observed\" and .event == \"moved\" and .mac == \"$mac_b\" and .device == \"198.18.1.12\")] | length" "$changes")" = 1 ] \
        || fail "the change log has no observed move: $(cat "$changes")"
    [ "$(jq -s '[.[] | select(.action == "observed")] | length' "$changes")" = "$(wc -l <"$events")" ] \
        || fail "not every event in the change log"
    kv history --device "$mac_a"
    expect_status 0 "history of watched events"
    expect_in "$work/out" "observed  changed" "history of watched events"
}

# replace: a new unit at the factory address takes the settings of a unit
# that is gone, from a backup or from the change log, and answers at the old
# unit's address after its reboot; an old unit that still answers is refused.
case_replace() {
    start_devices "$dev" "$devices" $(devices_args 10 11) --boot-time 300 || return
    dump_devices "$devices"
    local mac_a mac_b
    mac_a=$(mac_of "$devices" 198.18.1.10)
    mac_b=$(mac_of "$devices" 198.18.1.11)
    kv write 198.18.1.10 --device-id KV-OLD --server-port 7100 --dhcp off
    expect_status 0 "settings of the old unit"
    kv backup "$work/site.json" --wait 0.3
    stop_devices "$devices"

    local fresh="$work/fresh.json"
    start_devices "$dev" "$fresh" --device 198.18.1.11/24 --device 198.18.1.49/24 --mac 198.18.1.11="$mac_b" --boot-time 300 || return
    dump_devices "$fresh"
    local mac_c
    mac_c=$(mac_of "$fresh" 198.18.1.49)
    kv replace "$mac_b" 198.18.1.49 --from "$work/site.json" --wait 0.3
    expect_status 1 "replace of a unit that still answers"
    expect_in "$work/err" "旧设备 $mac_b 仍在 198.18.1.11 应答" "replace of a unit that still answers"
    dump_devices "$fresh"
    [ "$(jq '[.devices[].writes[]] | length' "$fresh")" = 0 ] || fail "a unit was written although the old one answers"

    kv replace "$mac_a" 198.18.1.49 --from "$work/site.json" --wait 0.3
    expect_status 0 "replace from the backup"
    expect_in "$work/out" "198.18.1.49  已写入并核对" "replace from the backup"
    kv read 198.18.1.10 --json
    [ "$(jq -r '.[0] | [.mac, .deviceId, (.serverPort | tostring)] | join(" ")' "$work/out")" = "$mac_c KV-OLD 7100" ] \
        || fail "after the replace 198.18.1.10 holds $(cat "$work/out")"
    [ "$(jq -s --arg c "$mac_c" --arg a "$mac_a" '[.[] | select(.action == "write" and .mac == $c and .replaces == $a and .verdict == "confirmed")] | length' "$changes")" = 1 ] \
        || fail "the change log has no write naming both MACs: $(cat "$changes")"
    stop_devices "$fresh"

    # Without --from: the change log's last confirmed state of the old unit.
    local second="$work/second.json"
    start_devices "$dev" "$second" --device 198.18.1.49/24 --mac 198.18.1.49=02:4B:00:00:00:99 --boot-time 300 || return
    kv replace "$mac_a" 02:4b:00:00:00:99 --dry-run --wait 0.3
    expect_status 0 "replace --dry-run from the change log"
    expect_in "$work/out" "198.18.1.49  deviceId: " "replace --dry-run from the change log"
    expect_in "$work/out" "-> KV-OLD" "replace --dry-run from the change log"
    expect_in "$work/out" "ip: 198.18.1.49 -> 198.18.1.10" "replace --dry-run from the change log"
    kv replace "$mac_a" 198.18.1.49 --wait 0.3
    expect_status 0 "replace from the change log"
    kv read 198.18.1.10 --json
    [ "$(jq -r '.[0] | [.mac, .deviceId, (.serverPort | tostring)] | join(" ")' "$work/out")" = "02:4B:00:00:00:99 KV-OLD 7100" ] \
        || fail "after the replace from the log 198.18.1.10 holds $(cat "$work/out")"
    kv replace 02:00:00:00:00:77 198.18.1.10 --wait 0.3
    expect_status 2 "replace of a unit the log does not know"
    expect_in "$work/err" "修改记录里没有这台设备已确认的状态：02:00:00:00:00:77" "replace of a unit the log does not know"
    kv replace 198.18.1.10 198.18.1.49 --wait 0.3
    expect_status 2 "replace naming the old unit by address"
}

# A second unit takes the address over (ARP) while the first is written: the
# read-back's block 0 names it, the write stops unconfirmed, nothing is
# rebooted, and the change log says so.
case_own_link_write_disturbed() {
    local at=198.18.1.60 first=02:4B:00:00:00:01 second=02:4B:00:00:00:02
    start_devices "$dev" "$devices" $(own_link_args) --device "$at" --mac "$at=$first" \
        --device 198.18.1.61 --mac "198.18.1.61=$second" || return
    ip netns exec "$prog" "$korvane" write "$at" --server-port 9999 --device-id NEW-60 --reboot >"$work/out" 2>"$work/err" &
    local pid=$! written=0
    for _ in $(seq 1 200); do
        dump_devices "$devices"
        written=$(jq --arg m "$first" '[.devices[] | select(.mac == $m) | .writes[]] | length' "$devices")
        [ "${written:-0}" -gt 0 ] && break
        sleep 0.02
    done
    [ "${written:-0}" -gt 0 ] || fail "the first unit was never written"
    device_command "$devices" "move $second $at/24"
    device_command "$devices" "announce $second"
    wait "$pid"
    status=$?
    expect_status 1 "write disturbed by a second unit"
    expect_in "$work/err" "另一台设备从 $at 应答：MAC $second（应是 $first），设备没有确认" "write disturbed by a second unit"
    ! grep -qF "已写入并核对" "$work/out" || fail "the disturbed write was reported confirmed: $(cat "$work/out")"
    dump_devices "$devices"
    [ "$(jq '[.devices[].commands[]] | length' "$devices")" = 0 ] || fail "a unit was rebooted: $(jq -c '[.devices[] | {mac, commands}]' "$devices")"
    jq -e -s --arg m "$first" '.[-1] | select(.action == "write" and .mac == $m and .verdict == "unconfirmed")' "$changes" >/dev/null \
        || fail "change log: $(cat "$changes" 2>&1)"
}

# watch on devices with links of their own, moved while it runs: a unit
# taking another address is a move, a second unit on an address a conflict,
# and the conflict ends when one of them moves away.
case_watch_own_link() {
    start_devices "$dev" "$devices" $(own_link_args) --device 198.18.1.60/24 --device 198.18.1.61/24 --device 198.18.1.62/24 || return
    dump_devices "$devices"
    local mac_b mac_c events="$work/events"
    mac_b=$(mac_of "$devices" 198.18.1.61)
    mac_c=$(mac_of "$devices" 198.18.1.62)
    ip netns exec "$prog" "$korvane" watch --interval 1 --wait 0.3 --json >"$events" 2>"$work/err" &
    local pid=$!
    wait_for "$events" ".event == \"appeared\" and .address == \"198.18.1.62\"" "appeared"
    device_command "$devices" "move $mac_b 198.18.1.63/24"
    wait_for "$events" ".event == \"moved\" and .mac == \"$mac_b\" and .address == \"198.18.1.63\" and .from == \"198.18.1.61\"" "moved"
    device_command "$devices" "move $mac_c 198.18.1.60/24"
    wait_for "$events" ".event == \"conflict\" and .address == \"198.18.1.60\" and (.macs | length) == 2" "conflict"
    device_command "$devices" "move $mac_c 198.18.1.64/24"
    wait_for "$events" ".event == \"conflict-ended\" and .address == \"198.18.1.60\"" "conflict-ended"
    wait_for "$events" ".event == \"moved\" and .mac == \"$mac_c\" and .address == \"198.18.1.64\"" "moved out of the conflict"
    kill -INT "$pid"
    wait "$pid"
    status=$?
    expect_status 130 "watch interrupted"
    [ "$(jq -s '[.[] | select(.event == "vanished")] | length' "$events")" = 0 ] || fail "watch: a moved device vanished: $(cat "$events")"
}

# A device outside the tool's networks whose replies go only into its own
# subnet: it answers no broadcast of the tool's. Without the privilege the
# tool writes nothing and prints the commands that would reach it (exit 3);
# as root it adds a short-lived address of its own in that subnet, writes,
# and removes the address again.
case_other_subnet_alias() {
    local far=198.19.1.250
    start_devices "$dev" "$devices" $(own_link_args) --device "$far/24" --reply-route "$far=subnet" || return
    local home="$work/nobody"
    install -d -o 65534 -g 65534 -m 0700 "$home"
    chmod 0711 "$work"
    ip netns exec "$prog" setpriv --reuid=65534 --regid=65534 --clear-groups --inh-caps=-all --bounding-set=-all \
        env XDG_STATE_HOME="$home/state" XDG_CACHE_HOME="$home/cache" "$korvane" write "$far" --server-port 9999 \
        >"$work/out" 2>"$work/err"
    status=$?
    expect_status 3 "write without the privilege"
    expect_in "$work/err" "sudo ip addr add 198.19.1.254/24 dev kcp0 valid_lft 300 preferred_lft 0" "write without the privilege"
    expect_in "$work/err" "netsh interface ipv4 add address \"kcp0\" 198.19.1.254 255.255.255.0" "write without the privilege"
    dump_devices "$devices"
    [ "$(jq '[.devices[].writes[]?] | length' "$devices")" = 0 ] || fail "written without the privilege"
    [ -z "$(ip -n "$prog" -br addr show | grep 198.19.)" ] || fail "an address was added without the privilege"

    kv write "$far" --server-port 9999
    expect_status 0 "write through a temporary address"
    expect_in "$work/out" "$far  已写入并核对" "write through a temporary address"
    expect_in "$work/err" "已在网卡 kcp0 上临时添加本机地址 198.19.1.254/24（300 秒后自动失效），以到达 $far" "the address added"
    expect_in "$work/err" "已删除临时添加的本机地址 198.19.1.254/24（网卡 kcp0）" "the address removed"
    [ -z "$(ip -n "$prog" -br addr show | grep 198.19.)" ] || fail "the temporary address stayed: $(ip -n "$prog" -br addr show)"
    kv read "$far" --json
    expect_status 0 "read through a temporary address"
    [ "$(jq '.[0].serverPort' "$work/out")" = 9999 ] || fail "read gave $(cat "$work/out")"
}

# box_plan COUNT: a commission plan of COUNT rows in order, 198.18.1.61 and
# on, each with DHCP off (some emulated units start with it on).
box_plan() {
    echo "ip,mask,dhcp,deviceId"
    for n in $(seq 1 "$1"); do
        printf '198.18.1.%s,255.255.255.0,off,BOX-%02d\n' "$((60 + n))" "$n"
    done
}

# A box of five units on one factory address, each on its own link, set up
# at once as root: each gets the row of its place in MAC order, none is
# written twice, and no pinned neighbour entry stays behind.
case_own_link_box_at_once() {
    local factory=198.18.1.250
    start_box "$factory" 1000 1000 || return
    local macs
    macs=$(jq -r '[.devices[].mac] | sort | .[]' "$devices")
    box_plan 5 >"$work/plan.csv"
    local started=$(date +%s.%N)
    ip netns exec "$prog" timeout 120 "$korvane" commission "$work/plan.csv" --at "$factory" --all --log "$work/log.csv" --reboot-wait 10 \
        >"$work/out" 2>"$work/err"
    status=$?
    echo "box of 5 units at once: $(echo "$(date +%s.%N) - $started" | bc) s (boot 1000-2000 ms)"
    expect_status 0 "a box of five at once"
    cat "$work/err"
    expect_in "$work/err" "$factory 上有 5 台设备" "the units collected"
    expect_in "$work/err" "同时设置 5 台设备：网卡 kcp0 上 $factory 的邻居表项在每个发往它的数据报之前固定到收件设备的 MAC" "the pin said"
    local n=0 expected=""
    for mac in $macs; do
        n=$((n + 1))
        expected+="$mac,198.18.1.$((60 + n)),BOX-$(printf %02d $n),confirmed"$'\n'
    done
    expect_in "$work/err" "已删除网卡 kcp0 上 $factory 的固定邻居表项" "the pin removed"
    [ "$(tail -n +2 "$work/log.csv" | sed 's/,[^,]*$//' | sort)" = "$(printf %s "$expected" | sort)" ] || fail "log: $(cat "$work/log.csv")"
    [ -z "$(ip -n "$prog" neigh show nud permanent)" ] || fail "a pinned entry stayed: $(ip -n "$prog" neigh show nud permanent)"
    dump_devices "$devices"
    # Five write areas per unit, once: no unit written twice.
    [ "$(jq -c '[.devices[] | .writes | length] | unique' "$devices")" = "[5]" ] \
        || fail "writes per unit $(jq -c '[.devices[] | {mac, writes: (.writes | length)}]' "$devices")"
    [ "$(jq -s '[.[] | select(.action == "write" and .verdict == "confirmed")] | length' "$changes")" = 5 ] \
        || fail "change log: $(cat "$changes")"
    kv scan --json --wait 0.5
    n=0
    local found=""
    for mac in $macs; do
        n=$((n + 1))
        found+="$mac@198.18.1.$((60 + n)) "
    done
    [ "$(jq -r '[.[] | select(.source | startswith("198.18.1.6")) | .mac + "@" + .ip + " "] | sort | join("")' "$work/out")" = "$found" ] \
        || fail "after the box the scan finds $(jq -c '[.[] | [.mac, .ip]]' "$work/out")"
}

# as_nobody ARG...: korvane in the tool's namespace as an unprivileged user
# (no capability at all), its files in a home of its own, after the command
# words in the array nobody_wrap (none by default); stdout to $work/out,
# stderr to $work/err.
nobody_wrap=()
# pin_privilege_text: how a refused pin names the privilege on the system the tool is built for.
pin_privilege_text() {
    if [ -n "${KORVANE_WINE_ROOT:-}" ]; then echo "以管理员身份运行时"; else echo "有管理员权限 root 或 CAP_NET_ADMIN 时"; fi
}
as_nobody() {
    # The Windows build under wine never changes the machine's network: as it is.
    if [ -n "${KORVANE_WINE_ROOT:-}" ]; then
        ip netns exec "$prog" "${nobody_wrap[@]}" "$korvane" "$@" >"$work/out" 2>"$work/err"
        status=$?
        return 0
    fi
    local home="$work/nobody"
    install -d -o 65534 -g 65534 -m 0700 "$home"
    chmod 0711 "$work"
    ip netns exec "$prog" setpriv --reuid=65534 --regid=65534 --clear-groups --inh-caps=-all --bounding-set=-all \
        env XDG_STATE_HOME="$home/state" XDG_CACHE_HOME="$home/cache" "${nobody_wrap[@]}" "$korvane" "$@" >"$work/out" 2>"$work/err"
    status=$?
}

# A box at once without the privilege to pin neighbour entries: said in one
# line, and the run goes one unit at a time, so two units answering from the
# factory address are both left alone.
case_own_link_box_unprivileged() {
    local factory=198.18.1.250
    start_devices "$dev" "$devices" $(own_link_args) --device "$factory" --shared "$factory=1" || return
    box_plan 2 >"$work/plan.csv"
    chmod 0644 "$work/plan.csv"
    # Ctrl-C after four seconds of waiting for one unit alone.
    nobody_wrap=(timeout --preserve-status -s INT 4)
    as_nobody commission "$work/plan.csv" --at "$factory" --all --log /dev/null
    nobody_wrap=()
    expect_status 130 "a box at once without the privilege"
    [ "$(grep -c 'CAP_NET_ADMIN' "$work/err")" = 1 ] || fail "the missing privilege said $(grep -c CAP_NET_ADMIN "$work/err") times"
    expect_in "$work/err" "没有管理员权限（root 或 CAP_NET_ADMIN），不能固定邻居表项：逐台进行" "a box at once without the privilege"
    expect_in "$work/err" "2 台设备同时从 $factory 应答" "one at a time sees both units"
    dump_devices "$devices"
    [ "$(writes_of "$devices" "$factory")" = "0 0" ] || fail "a unit was written: $(writes_of "$devices" "$factory")"
}

# A box at once with a mac column that names one unit heard and one MAC not
# heard: the named unit is set up, the two units no row names are left
# untouched and named, the row of the MAC not heard is named, exit 1.
case_own_link_box_by_mac() {
    local factory=198.18.1.250
    start_devices "$dev" "$devices" $(own_link_args) --device "$factory" --shared "$factory=2" --boot-time 300 || return
    dump_devices "$devices"
    local named others
    named=$(jq -r '[.devices[].mac] | sort | .[1]' "$devices")
    others=$(jq -r --arg m "$named" '[.devices[].mac | select(. != $m)] | sort | .[]' "$devices")
    printf 'mac,ip,dhcp,deviceId\n02:4B:00:00:00:99,198.18.1.62,off,GONE\n%s,198.18.1.61,off,NAMED\n' "${named,,}" >"$work/plan.csv"
    ip netns exec "$prog" timeout 60 "$korvane" commission "$work/plan.csv" --at "$factory" --all --log "$work/log.csv" --reboot-wait 10 \
        >"$work/out" 2>"$work/err"
    status=$?
    expect_status 1 "a box by MAC with units and rows left over"
    expect_in "$work/out" "198.18.1.61  已重启，在新地址应答并核对（MAC $named，原地址 $factory）" "the named unit"
    for mac in $others; do
        expect_in "$work/err" "MAC $mac 没有对应的计划行，没有写入" "a unit without a row"
    done
    expect_in "$work/err" "plan.csv:2: MAC 02:4B:00:00:00:99 没有在 $factory 应答，这一行没有用" "a row without its unit"
    dump_devices "$devices"
    for mac in $others; do
        [ "$(jq --arg m "$mac" '[.devices[] | select(.mac == $m) | (.writes | length) + (.commands | length)] | add' "$devices")" = 0 ] \
            || fail "$mac was sent writes or commands: $(jq -c --arg m "$mac" '.devices[] | select(.mac == $m) | {writes, commands}' "$devices")"
    done
    [ "$(tail -n +2 "$work/log.csv" | cut -d, -f1,4 | sort)" = "$( (for mac in $others; do echo "$mac,no-row"; done; echo "$named,confirmed") | sort)" ] \
        || fail "log: $(cat "$work/log.csv")"
    [ -z "$(ip -n "$prog" neigh show nud permanent)" ] || fail "a pinned entry stayed: $(ip -n "$prog" neigh show nud permanent)"
}

# box_until_written FACTORY: commission --all of $work/plan.csv at FACTORY
# in the background, its output in $work/out and $work/err, until the
# emulator has seen a first write; its process in $box_pid.
box_pid=
box_until_written() {
    ip netns exec "$prog" "$korvane" commission "$work/plan.csv" --at "$1" --all --log "$work/log.csv" >"$work/out" 2>"$work/err" &
    box_pid=$!
    local written=0
    for _ in $(seq 1 300); do
        dump_devices "$devices"
        written=$(jq '[.devices[].writes[]] | length' "$devices")
        [ "${written:-0}" -gt 0 ] && return 0
        sleep 0.02
    done
    fail "no unit was ever written: $(cat "$work/err")"
    kill "$box_pid"
    return 1
}

# Ctrl-C while a box is written: every unit being written is finished,
# verified and logged as written and not rebooted (a unit already rebooted
# as rebooted and not followed); none is left half written; exit 130 and the
# pinned entry removed.
case_own_link_box_interrupted() {
    local factory=198.18.1.250
    start_devices "$dev" "$devices" $(own_link_args) --device "$factory" --shared "$factory=2" --boot-time 5000 || return
    dump_devices "$devices"
    local macs
    mapfile -t macs < <(jq -r '[.devices[].mac] | sort | .[]' "$devices")
    box_plan 3 >"$work/plan.csv"
    box_until_written "$factory" || return
    kill -INT "$box_pid"
    wait "$box_pid"
    status=$?
    expect_status 130 "a box interrupted during a write"
    expect_in "$work/err" "台设备（" "a box interrupted during a write"
    expect_in "$work/err" "）会写完、核对并记入日志，不重启（再按一次 Ctrl-C 立即退出）" "a box interrupted during a write"
    expect_in "$work/err" "程序被强行结束（kill -9）时固定的邻居表项会留下，删除：sudo ip neigh del $factory dev kcp0" "what a killed run would leave"
    expect_in "$work/err" "已删除网卡 kcp0 上 $factory 的固定邻居表项" "the pin removed"
    [ -z "$(ip -n "$prog" neigh show nud permanent)" ] || fail "a pinned entry stayed: $(ip -n "$prog" neigh show nud permanent)"
    dump_devices "$devices"
    # Each unit: not touched, or written whole (five areas) and logged as
    # what became of it; a reboot command only to one logged as rebooted.
    local expected="" n=0 mac writes commands
    for mac in "${macs[@]}"; do
        n=$((n + 1))
        writes=$(jq --arg m "$mac" '[.devices[] | select(.mac == $m) | .writes[]] | length' "$devices")
        commands=$(jq --arg m "$mac" '[.devices[] | select(.mac == $m) | .commands[]] | length' "$devices")
        case $writes/$commands in
        0/0) ;;
        5/0) expected+="$mac,$factory,written-not-rebooted"$'\n' ;;
        5/1) expected+="$mac,198.18.1.$((60 + n)),rebooted-not-followed"$'\n' ;;
        *) fail "$mac: $writes areas written, $commands commands" ;;
        esac
        if [ "$writes" = 5 ]; then
            expect_in "$work/err" "$mac" "$mac named"
        fi
    done
    [ -n "$expected" ] || fail "no unit was finished"
    [ "$(tail -n +2 "$work/log.csv" | cut -d, -f1,2,4 | sort)" = "$(printf %s "$expected" | sort)" ] \
        || fail "log: $(cat "$work/log.csv") expected $expected"
}

# A box whose second row gives an address another device already answers
# from: every unit is checked before any is written, so nothing is written
# and the run says why (exit 1); with --keep-going the two other units are
# set up and the refused one is left as it is.
case_own_link_box_refused_row() {
    local factory=198.18.1.250
    start_devices "$dev" "$devices" $(own_link_args) --device "$factory" --shared "$factory=2" --boot-time 300 \
        --device 198.18.1.62 || return
    dump_devices "$devices"
    local macs
    mapfile -t macs < <(jq -r --arg a "$factory" '[.devices[] | select(.address == $a) | .mac] | sort | .[]' "$devices")
    box_plan 3 >"$work/plan.csv"
    kv commission "$work/plan.csv" --at "$factory" --all --log "$work/log.csv" --reboot-wait 10
    expect_status 1 "a box with a refused row"
    expect_in "$work/err" "有设备失败，其余设备不再写入（继续写入请加 --keep-going）" "the box stopped before writing"
    expect_in "$work/err" "已完成 0 台，失败 1 台，没有写入 2 台" "the box stopped before writing"
    dump_devices "$devices"
    [ "$(writes_of "$devices" "$factory")" = "0 0" ] || fail "a unit was written: $(writes_of "$devices" "$factory")"
    [ "$(tail -n +2 "$work/log.csv" | cut -d, -f1,4)" = "${macs[1]},refused" ] || fail "log: $(cat "$work/log.csv")"
    [ -z "$(ip -n "$prog" neigh show nud permanent)" ] || fail "a pinned entry stayed: $(ip -n "$prog" neigh show nud permanent)"

    kv commission "$work/plan.csv" --at "$factory" --all --log "$work/kept.csv" --reboot-wait 10 --keep-going
    expect_status 1 "a box with a refused row, kept going"
    expect_in "$work/out" "198.18.1.61  已重启，在新地址应答并核对（MAC ${macs[0]}，原地址 $factory）" "the first unit"
    expect_in "$work/out" "198.18.1.63  已重启，在新地址应答并核对（MAC ${macs[2]}，原地址 $factory）" "the third unit"
    [ "$(tail -n +2 "$work/kept.csv" | cut -d, -f1,4 | sort)" = "$(printf '%s\n' "${macs[0]},confirmed" "${macs[1]},refused" "${macs[2]},confirmed" | sort)" ] \
        || fail "log: $(cat "$work/kept.csv")"
    dump_devices "$devices"
    [ "$(jq --arg m "${macs[1]}" '[.devices[] | select(.mac == $m) | (.writes | length) + (.commands | length)] | add' "$devices")" = 0 ] \
        || fail "the refused unit was sent writes or commands"
}

# Ctrl-C twice while a box is written: the program ends at once, of the
# signal, and its pinned neighbour entry goes with it.
case_own_link_box_interrupted_twice() {
    local factory=198.18.1.250
    start_devices "$dev" "$devices" $(own_link_args) --device "$factory" --shared "$factory=2" --boot-time 5000 || return
    box_plan 3 >"$work/plan.csv"
    box_until_written "$factory" || return
    [ -n "$(ip -n "$prog" neigh show nud permanent)" ] || fail "no entry pinned while the box is written"
    kill -INT "$box_pid"
    sleep 0.05
    kill -INT "$box_pid"
    wait "$box_pid"
    status=$?
    expect_status 130 "a box interrupted twice"
    [ -z "$(ip -n "$prog" neigh show nud permanent)" ] || fail "a pinned entry stayed: $(ip -n "$prog" neigh show nud permanent)"
}

# One at a time with a mac column: a unit the plan does not name is said and
# never written; the unit it names, plugged in next, gets its row; exit 1.
case_own_link_commission_by_mac() {
    local factory=198.18.1.250 stray=02:4B:00:00:00:01 named=02:4B:00:00:00:02
    printf 'mac,ip,dhcp,deviceId\n%s,198.18.1.61,off,NAMED\n' "$named" >"$work/plan.csv"
    # The named unit waits elsewhere on the switch until it is plugged in.
    start_devices "$dev" "$devices" $(own_link_args) --device "$factory" --mac "$factory=$stray" \
        --device 198.18.1.251 --mac "198.18.1.251=$named" --boot-time 300 || return
    ip netns exec "$prog" timeout 60 "$korvane" commission "$work/plan.csv" --at "$factory" --log "$work/log.csv" --reboot-wait 10 \
        >"$work/out" 2>"$work/err" &
    local pid=$!
    for _ in $(seq 1 100); do
        grep -qF "MAC $stray 不在计划中，没有写入" "$work/err" && break
        sleep 0.05
    done
    expect_in "$work/err" "MAC $stray 不在计划中，没有写入" "a unit the plan does not name"
    # The stray unit is unplugged, the named one plugged in.
    device_command "$devices" "move $stray 198.18.1.252/24"
    device_command "$devices" "move $named $factory/24"
    device_command "$devices" "announce $named"
    wait "$pid"
    status=$?
    expect_status 1 "one at a time with a unit the plan does not name"
    expect_in "$work/out" "198.18.1.61  已重启，在新地址应答并核对（MAC $named，原地址 $factory）" "the named unit"
    [ "$(tail -n +2 "$work/log.csv" | cut -d, -f1,2,3,4)" = "$named,198.18.1.61,NAMED,confirmed" ] || fail "log: $(cat "$work/log.csv")"
    dump_devices "$devices"
    [ "$(jq --arg m "$stray" '[.devices[] | select(.mac == $m) | (.writes | length) + (.commands | length)] | add' "$devices")" = 0 ] \
        || fail "the stray unit was sent writes or commands"
}

# A unit named by its MAC at an address it shares with another, each on its
# own link: as root, write and reboot pin the address's neighbour entry to
# that MAC and reach that unit alone, then remove the entry; without the
# privilege both are refused, saying what would make them work.
case_own_link_conflict_pinned() {
    local shared=198.18.1.60
    start_devices "$dev" "$devices" $(own_link_args) --device "$shared" --shared "$shared=1" || return
    dump_devices "$devices"
    local first second
    first=$(jq -r '[.devices[].mac] | sort | .[0]' "$devices")
    second=$(jq -r '[.devices[].mac] | sort | .[1]' "$devices")
    as_nobody write "$first" --server-port 9998
    expect_status 1 "write MAC in conflict without the privilege"
    expect_in "$work/err" "$first 地址冲突：$shared" "write MAC in conflict without the privilege"
    expect_in "$work/err" "有管理员权限 root 或 CAP_NET_ADMIN 时，本工具把这个地址的邻居表项固定到这个 MAC" "write MAC without the privilege"
    as_nobody reboot "$second"
    expect_status 1 "reboot MAC in conflict without the privilege"
    expect_in "$work/err" "$second 地址冲突：$shared" "reboot MAC in conflict without the privilege"
    sleep 0.3
    dump_devices "$devices"
    [ "$(writes_of "$devices" "$shared")" = "0 0" ] || fail "sent without the privilege: $(writes_of "$devices" "$shared")"

    kv write "$first" --server-port 9999
    expect_status 0 "write MAC in conflict as root"
    expect_in "$work/out" "$shared  已写入并核对" "write MAC in conflict as root"
    expect_in "$work/err" "已在网卡 kcp0 上把 $shared 的邻居表项固定到 MAC $first" "the pin of the write"
    expect_in "$work/err" "已删除网卡 kcp0 上 $shared 的固定邻居表项" "the pin of the write removed"
    kv reboot "$second"
    expect_status 0 "reboot MAC in conflict as root"
    expect_in "$work/out" "$shared  已发送重启命令（MAC $second）" "reboot MAC in conflict as root"
    expect_in "$work/err" "已删除网卡 kcp0 上 $shared 的固定邻居表项" "the pin of the reboot removed"
    [ -z "$(ip -n "$prog" neigh show nud permanent)" ] || fail "a pinned entry stayed: $(ip -n "$prog" neigh show nud permanent)"
    sleep 0.3
    dump_devices "$devices"
    of() {  # MAC FIELD: how many entries of that list the unit holds
        jq --arg m "$1" "[.devices[] | select(.mac == \$m) | .$2[]] | length" "$devices"
    }
    # The write reached the first unit alone, the reboot the second alone.
    [ "$(of "$first" writes)" -gt 0 ] && [ "$(of "$first" commands) $(of "$second" writes) $(of "$second" commands)" = "0 0 1" ] \
        || fail "writes and commands: $(jq -c '[.devices[] | {mac, writes: (.writes | length), commands: (.commands | length)}]' "$devices")"
}

# Not a test: the "A box at once" session shown in the README, printed as it runs.
case_box_at_once_demo() {
    local factory=198.18.1.250
    start_devices "$dev" "$devices" $(own_link_args) --device "$factory" --shared "$factory=4" --boot-time 3000 --boot-jitter 2000 \
        --announce-on-boot all >/dev/null || return
    install -d -o 65534 -g 65534 -m 0700 "$work/nobody"
    cd "$work/nobody"
    printf 'ip,mask,gateway,dhcp,deviceId\n' >box.csv
    for n in 1 2 3 4 5; do
        printf '198.18.1.%s,255.255.255.0,198.18.1.1,off,HALL-B-0%s\n' "$((60 + n))" "$n" >>box.csv
    done
    chmod 0644 box.csv
    echo '$ cat box.csv'; cat box.csv; echo
    echo "\$ korvane commission box.csv --at $factory --all --log box-log.csv      # as a plain user; Ctrl-C after 3 s"
    nobody_wrap=(timeout --preserve-status -s INT 3)
    as_nobody commission box.csv --at "$factory" --all --log box-log.csv
    nobody_wrap=()
    cat "$work/err"
    echo "(exit status $status)"
    rm -f box-log.csv
    echo
    echo "\$ sudo korvane commission box.csv --at $factory --all --log box-log.csv"
    local started=$(date +%s.%N)
    ip netns exec "$prog" "$korvane" commission box.csv --at "$factory" --all --log box-log.csv 2>&1
    echo "(exit status $?, $(printf '%.1f' "$(echo "$(date +%s.%N) - $started" | bc)") s)"
    echo
    echo '$ cat box-log.csv'; cat box-log.csv; echo
    echo '$ ip neigh show nud permanent'
    ip -n "$prog" neigh show nud permanent
    echo "(nothing)"
}
