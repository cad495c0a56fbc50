#!/usr/bin/env bash
# korvane watch feeding Prometheus through node_exporter's textfile
# collector, all three inside a network namespace of their own with the
# emulated devices in a second one:
#
#   <run>-prog   korvane watch, node_exporter (127.0.0.1:9100) and
#                Prometheus (127.0.0.1:9090)       198.18.1.1/24 on kmp0
#   <run>-dev    emulated devices                  198.18.1.10-.12/24 on kmd0,
#                two of them at 198.18.1.12
#
# watch writes the metrics file, node_exporter serves it, Prometheus scrapes
# it with the alerting rules of contrib/prometheus loaded, and PromQL
# queries through Prometheus' HTTP API give the devices and the conflict.
# Everything is removed on exit.
#
# Usage: prometheus_e2e.sh KORVANE EMULATOR
# Exit status 77 (skipped) without root, ip, prometheus or node_exporter,
# except under CI=true, where that is a failure.

set -u

here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/namespaces.sh"
source "$here/../support/failures.sh"
ns_usage 2 "$0 KORVANE EMULATOR" "$@"
korvane=$(realpath "$1")
emulator=$(realpath "$2")
rules=$(realpath "$here/../../contrib/prometheus/korvane-alerts.yml")
# Debian installs node_exporter as prometheus-node-exporter.
node_exporter=$(command -v prometheus-node-exporter || command -v node_exporter || echo prometheus-node-exporter)
prefix=$(ns_prefix kvprom)
ns_require "prometheus e2e" jq curl prometheus "$node_exporter"
ns_begin "$prefix"
prog=${run}-prog
dev=${run}-dev
export LC_ALL=C.UTF-8 XDG_CACHE_HOME="$work/cache" XDG_STATE_HOME="$work/state"

set -e
ns_add "$prog" "$dev"
ns_network "$prog" kmp0 198.18.1.1/24 "$dev" kmd0 198.18.1 10 12
set +e

ns_emulator_start "$dev" "$work/devices.json" "$emulator" \
    --device 198.18.1.10/24 --device 198.18.1.11/24 --device 198.18.1.12/24 --shared 198.18.1.12=1 \
    || { echo "FAIL: the emulator did not start" >&2; exit 1; }

mkdir -p "$work/textfile" "$work/tsdb"
cat >"$work/prometheus.yml" <<CONFIG
global:
  scrape_interval: 1s
  evaluation_interval: 1s
rule_files:
  - $rules
scrape_configs:
  - job_name: node
    static_configs:
      - targets: ['127.0.0.1:9100']
CONFIG

ip netns exec "$prog" "$korvane" watch --interval 1 --wait 0.3 --json --prometheus "$work/textfile/korvane.prom" \
    >"$work/watch.out" 2>"$work/watch.err" &
ip netns exec "$prog" "$node_exporter" --collector.disable-defaults --collector.textfile \
    --collector.textfile.directory "$work/textfile" --web.listen-address 127.0.0.1:9100 >"$work/node.log" 2>&1 &
ip netns exec "$prog" prometheus --config.file "$work/prometheus.yml" --storage.tsdb.path "$work/tsdb" \
    --web.listen-address 127.0.0.1:9090 >"$work/prometheus.log" 2>&1 &

# query PROMQL: the first result's value, or nothing.
query() {
    ip netns exec "$prog" curl -sf --get --data-urlencode "query=$1" http://127.0.0.1:9090/api/v1/query 2>/dev/null \
        | jq -r '.data.result[0].value[1] // empty' 2>/dev/null
}

# expect_query PROMQL VALUE: until Prometheus gives it (60 s at most).
expect_query() {
    local got=
    for _ in $(seq 1 120); do
        got=$(query "$1")
        [ "$got" = "$2" ] && return 0
        sleep 0.5
    done
    fail "$1 gave '$got', not $2"
}

started=$(date +%s%N)
expect_query 'korvane_devices' 4
echo "Prometheus had the devices $((($(date +%s%N) - started) / 1000000)) ms after the start"
expect_query 'korvane_conflicts' 1
expect_query 'count(korvane_device_up{address="198.18.1.12"} == 1)' 2
expect_query 'count(korvane_device_last_seen_timestamp_seconds)' 4
expect_query 'korvane_incomplete_devices' 0
# The rules are loaded and the conflict alert is on its way.
expect_query 'count(ALERTS{alertname="KorvaneAddressConflict"})' 1
grep -q '"event":"conflict"' "$work/watch.out" || fail "watch printed no conflict: $(cat "$work/watch.out")"

if [ "$failures" -gt 0 ]; then
    for log in watch.err node.log prometheus.log devices.json.log; do
        echo "--- $log" >&2
        tail -20 "$work/$log" >&2
    done
    exit 1
fi
echo "PASS: prometheus e2e"
