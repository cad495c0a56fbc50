#!/bin/bash
# Fails when the English translation is behind the sources: a marked text
# with no English, or a change that `update_translations` would make.
# Usage: check_translations.sh LUPDATE TS_FILE LUPDATE_ARGUMENTS...
# (run in the source folder, with the arguments of update_translations)
set -euo pipefail
lupdate=$1
ts=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$ts" "$work/current.ts"
"$lupdate" "$@" -ts "$work/current.ts" >"$work/lupdate.log" 2>&1 || { cat "$work/lupdate.log"; exit 1; }
status=0
if grep -q 'type="unfinished"' "$work/current.ts"; then
  echo "Texts with no English translation yet:"
  grep -B2 'type="unfinished"' "$work/current.ts" | grep '<source>' || true
  status=1
fi
if ! diff -u "$ts" "$work/current.ts"; then
  echo "$ts is behind the sources: build the target update_translations and translate what is new."
  status=1
fi
exit $status
