#!/usr/bin/env bash
# The Ansible collection (contrib/ansible) against emulated devices: a
# playbook on localhost, run inside a network namespace of its own with the
# devices in a second one:
#
#   <run>-prog   ansible-playbook and korvane   198.18.1.1/24 on kap0
#   <run>-dev    emulated devices               198.18.1.10-.12/24 on kad0
#
# First run: both devices written (changed); second run: nothing changed;
# a check-mode run with --diff: nothing written, the difference shown; a
# run with reboot: what is written is rebooted, and seen to; a second one
# reboots nothing.
# Everything is removed on exit.
#
# Usage: ansible_e2e.sh KORVANE EMULATOR
# Exit status 77 (skipped) without root, ip or ansible-playbook, except
# under CI=true, where that is a failure.

set -u

here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/namespaces.sh"
source "$here/../support/failures.sh"
ns_usage 2 "$0 KORVANE EMULATOR" "$@"
korvane=$(realpath "$1")
emulator=$(realpath "$2")
collections=$(realpath "$here/../../contrib/ansible")
prefix=$(ns_prefix kvans)
ns_require "ansible e2e" jq ansible-playbook
ns_begin "$prefix"
prog=${run}-prog
dev=${run}-dev

set -e
ns_add "$prog" "$dev"
ns_network "$prog" kap0 198.18.1.1/24 "$dev" kad0 198.18.1 10 12
set +e

dump="$work/devices.json"
ns_emulator_start "$dev" "$dump" "$emulator" --device 198.18.1.10/24 --device 198.18.1.11/24 --device 198.18.1.12/24 \
    || exit 1

writes() {  # the number of write datagrams the devices have received
    ns_emulator_dump "$dump"
    jq '[.devices[].writes[]] | length' "$dump"
}

# The site's inventory: one host, the machine on the devices' network; here
# the local one. The tool runs from the build tree.
cat >"$work/inventory.yml" <<INVENTORY
sites:
  hosts:
    site-test:
      ansible_connection: local
      ansible_python_interpreter: $(command -v python3)
INVENTORY
mkdir -p "$work/bin"
ln -s "$korvane" "$work/bin/korvane"

# ansible-playbook in the tool's namespace: its screen output in $work/out,
# the write task's registered results as JSON in $work/report.json.
play() {
    rm -f "$work/report.json"
    ip netns exec "$prog" env PATH="$work/bin:$PATH" HOME="$work" XDG_STATE_HOME="$work/state" \
        ANSIBLE_COLLECTIONS_PATH="$collections" ANSIBLE_LOCAL_TEMP="$work/ansible-tmp" ANSIBLE_NOCOLOR=1 \
        ansible-playbook -i "$work/inventory.yml" "$here/site.yml" -e report="$work/report.json" "$@" \
        >"$work/out" 2>"$work/err"
    status=$?
}
expect_success() {
    [ "$status" = 0 ] && return 0
    fail "$1: ansible-playbook exit status $status"
    cat "$work/out" "$work/err" >&2
}
stat() {  # the recap's count of this kind: changed, ok, failed
    sed -n "s/^site-test *:.* $1=\([0-9]*\).*/\1/p" "$work/out"
}
write_task() {  # the results of the write task's loop
    jq -c '.results' "$work/report.json"
}

# The modules' own documentation parses (a YAML slip there hides the module from ansible-doc).
for module in korvane_device korvane_facts; do
    ANSIBLE_COLLECTIONS_PATH="$collections" HOME="$work" ansible-doc "korvane.site.$module" >"$work/out" 2>"$work/err" \
        && ! grep -q 'ERROR' "$work/err" || fail "ansible-doc korvane.site.$module: $(cat "$work/err")"
done

mac=$(ip netns exec "$prog" "$korvane" read 198.18.1.11 --json 2>/dev/null | jq -r '.[0].mac')
[ -n "$mac" ] && [ "$mac" != null ] || fail "no MAC read from 198.18.1.11"
# The second device by MAC when the tool can find devices that way.
device=198.18.1.11
ip netns exec "$prog" "$korvane" write "$mac" --server-port 1 --dry-run >/dev/null 2>&1
[ $? != 2 ] && device=$mac
echo "second device given as $device"

play -e port=9000 -e device="$device"
expect_success "first run"
[ "$(stat changed)" = 1 ] || fail "first run: $(stat changed) tasks changed, not 1"
[ "$(write_task | jq -c '[.[] | [.changed, .device.result]]')" = '[[true,"confirmed"],[true,"confirmed"]]' ] \
    || fail "first run wrote $(write_task)"
[ "$(jq -s '[.[] | select(.program == "korvane" and .verdict == "confirmed")] | length' "$work/state/korvane/changes.jsonl")" = 2 ] \
    || fail "the change log after the first run: $(cat "$work/state/korvane/changes.jsonl")"

play -e port=9000 -e device="$device"
expect_success "second run"
[ "$(stat changed)" = 0 ] || fail "second run: $(stat changed) tasks changed, not 0"
[ "$(write_task | jq -c '[.[] | .device.result]')" = '["unchanged","unchanged"]' ] || fail "second run: $(write_task)"

before=$(writes)
play -e port=9100 -e device="$device" --check --diff
expect_success "check mode"
[ "$(writes)" = "$before" ] || fail "check mode wrote to the devices"
[ "$(stat changed)" = 1 ] || fail "check mode: $(stat changed) tasks changed, not 1"
[ "$(write_task | jq -c '[.[] | [.changed, .diff.before.serverPort, .diff.after.serverPort]]')" = '[[true,9000,9100],[true,9000,9100]]' ] \
    || fail "check mode diff: $(write_task | jq -c '[.[] | .diff]')"
[ "$(jq -s length "$work/state/korvane/changes.jsonl")" = 2 ] || fail "check mode was recorded as a change"
grep -qF '"serverPort": 9100' "$work/out" || fail "--diff shows no new port: $(cat "$work/out")"

# A refused value fails the task with the tool's message.
play -e port=70000 -e device="$device"
[ "$status" != 0 ] || fail "a refused port did not fail the play"
grep -qF -- "--server-port 70000" "$work/out" || fail "refused port without the tool's message: $(cat "$work/out")"

# With reboot: each device written is rebooted and seen to reboot; a second
# run writes nothing and reboots nothing.
reboots() {  # the number of reboot commands the devices have received
    ns_emulator_dump "$dump"
    jq '[.devices[].commands[] | select(.code == 0)] | length' "$dump"
}
play -e port=9200 -e device="$device" -e reboot=true
expect_success "run with reboot"
[ "$(write_task | jq -c '[.[] | [.changed, .rebooted]]')" = '[[true,true],[true,true]]' ] \
    || fail "run with reboot: $(write_task)"
[ "$(reboots)" = 2 ] || fail "run with reboot sent $(reboots) reboot commands, not 2"
play -e port=9200 -e device="$device" -e reboot=true
expect_success "second run with reboot"
[ "$(stat changed)" = 0 ] || fail "second run with reboot: $(stat changed) tasks changed, not 0"
[ "$(write_task | jq -c '[.[] | [.changed, .rebooted, .device.result]]')" = '[[false,false,"unchanged"],[false,false,"unchanged"]]' ] \
    || fail "second run with reboot: $(write_task)"
[ "$(reboots)" = 2 ] || fail "the second run with reboot rebooted: $(reboots) reboot commands in all"

# The drift check: korvane_facts with a site file, as korvane diff --json.
ip netns exec "$prog" env XDG_STATE_HOME="$work/state" "$korvane" backup "$work/site.json" >/dev/null 2>&1
drift() {
    rm -f "$work/report.json"
    ip netns exec "$prog" env PATH="$work/bin:$PATH" HOME="$work" XDG_STATE_HOME="$work/state" \
        ANSIBLE_COLLECTIONS_PATH="$collections" ANSIBLE_LOCAL_TEMP="$work/ansible-tmp" ANSIBLE_NOCOLOR=1 \
        ansible-playbook -i "$work/inventory.yml" "$here/drift.yml" -e site="$work/site.json" -e report="$work/report.json" \
        >"$work/out" 2>"$work/err"
    status=$?
}
drift
expect_success "drift check of an unchanged site"
[ "$(jq -c '[.drifted, ([.drift[].status] | unique)]' "$work/report.json")" = '[false,["same"]]' ] \
    || fail "drift check of an unchanged site: $(cat "$work/report.json")"
ip netns exec "$prog" env XDG_STATE_HOME="$work/state" "$korvane" write 198.18.1.12 --server-port 9300 >/dev/null 2>&1
drift
expect_success "drift check of a changed device"
[ "$(jq -c '[.drifted, (.drift[] | select(.address == "198.18.1.12") | [.status, .fields.serverPort.now])]' "$work/report.json")" \
    = '[true,["changed",9300]]' ] || fail "drift check of a changed device: $(cat "$work/report.json")"

# Only a reboot: always a change, and rebooted once the tool saw it.
ip netns exec "$prog" env PATH="$work/bin:$PATH" HOME="$work" XDG_STATE_HOME="$work/state" \
    ANSIBLE_COLLECTIONS_PATH="$collections" ANSIBLE_LOCAL_TEMP="$work/ansible-tmp" ANSIBLE_NOCOLOR=1 \
    ansible site-test -i "$work/inventory.yml" -m korvane.site.korvane_device -a "device=198.18.1.12 reboot=true" \
    >"$work/out" 2>"$work/err"
status=$?
expect_success "a task of only a reboot"
grep -q '"rebooted": true' "$work/out" || fail "a task of only a reboot: $(cat "$work/out")"
[ "$(reboots)" = 3 ] || fail "a task of only a reboot: $(reboots) reboot commands in all, not 3"

[ "$failures" = 0 ] && echo "PASS: ansible" && exit 0
exit 1
