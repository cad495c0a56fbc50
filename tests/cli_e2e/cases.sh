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
    cat "$work/out"
    kv scan
    expect_status 0 "scan (table)"
    cat "$work/out"
    kv scan --csv --wait 0.2
    expect_status 0 "scan --csv"
    cat "$work/out"
}
