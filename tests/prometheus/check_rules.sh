#!/bin/sh
# The alerting rules of contrib/prometheus: valid (promtool check rules) and
# firing when their condition has lasted, not before (promtool test rules).
# Exit status 77 (skipped) without promtool, except under CI=true.
here=$(cd "$(dirname "$0")" && pwd)
if ! command -v promtool >/dev/null 2>&1; then
    echo "prometheus rules: promtool (package prometheus) is not installed" >&2
    [ "${CI:-}" = true ] && exit 1
    exit 77
fi
promtool check rules "$here/../../contrib/prometheus/korvane-alerts.yml" || exit 1
cd "$here" && promtool test rules korvane-alerts-test.yml
