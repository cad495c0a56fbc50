#!/bin/bash
# The tool's language, from outside: under an English locale no Chinese is
# left in its help and refusals; under C.UTF-8, a Chinese locale or none the
# texts are the program's own Chinese, the same in each. Every run here ends
# before the tool binds a socket; the test runs in a network namespace of its
# own all the same (see CMakeLists.txt).
# Usage: check_language.sh KORVANE
set -uo pipefail
korvane=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

printf 'device,ip,foo,ip\n10.0.0.1,10.0.0.2,x,10.0.0.3\n' >columns.csv
printf 'device,ip,card,card10\n10.0.0.1,10.0.0.9\n10.0.0.1,10.0.0.9,1,2\n10.0.0.x,1.2.3\n' >rows.csv
printf '"unterminated\n' >quote.csv
printf '' >empty.csv
printf 'mask\n255.255.255.0\n' >noip.csv
printf 'not json' >bad.json
printf '{"devices": [1, {"source": "x"}]}\n' >devices.json

# Each line: the arguments of one run.
runs=(
  "--help" "--version" "nosuch" "--nosuch"
  "scan --help" "read --help" "write --help" "apply --help" "backup --help" "restore --help"
  "reboot --help" "dhcp-on --help" "commission --help" "history --help" "revert --help"
  "scan --json --csv" "scan --wait -1" "scan --wait 99999" "scan --wait" "scan --nosuch" "scan extra"
  "read" "read 10.0.0" "write 10.0.0.1" "write 10.0.0.1 --ip 1.2.3" "write 10.0.0.1 --card 1 --card10 2"
  "write 10.0.0.1 --ip 10.0.0.2 --ip 10.0.0.3" "write 10.0.0.1 --dhcp maybe" "write 10.0.0.1 --server-port 70000"
  "apply" "apply missing.csv" "apply columns.csv" "apply rows.csv" "apply quote.csv" "apply empty.csv"
  "apply columns.csv --parallel 0" "backup" "restore missing.json" "restore bad.json" "restore devices.json"
  "reboot" "dhcp-on"
  "write 10.0.0.1 --ip 10.0.0.2 --reboot-wait 0" "commission columns.csv" "commission missing.csv --at 10.0.0.1"
  "commission columns.csv --at 10.0.0.1" "commission noip.csv --at 10.0.0.1" "commission columns.csv --at 10.0.0.1 --log"
  "history --since yesterday" "history --device 10.0.0" "revert" "revert 10.0.0"
)

failures=0
run() {  # run LOCALE-ASSIGNMENTS... -- ARGUMENTS
  local assignments=()
  while [ "$1" != -- ]; do assignments+=("$1"); shift; done
  shift
  env -u LC_ALL -u LC_MESSAGES -u LANG "${assignments[@]}" "$korvane" "$@" 2>&1
}

for arguments in "${runs[@]}"; do
  read -ra args <<<"$arguments"
  english=$(run LANG=en_US.UTF-8 -- "${args[@]}")
  if grep -qP '[\x{3000}-\x{303F}\x{3400}-\x{9FFF}\x{FF00}-\x{FFEF}]' <<<"$english"; then
    echo "LANG=en_US.UTF-8 korvane $arguments leaves Chinese:"
    grep -P '[\x{3000}-\x{303F}\x{3400}-\x{9FFF}\x{FF00}-\x{FFEF}]' <<<"$english"
    failures=$((failures + 1))
  fi
  [ -n "$english" ] || { echo "korvane $arguments says nothing"; failures=$((failures + 1)); }
  chinese=$(run LC_ALL=C.UTF-8 -- "${args[@]}")
  for other in "LANG=C" "LANG=zh_CN.UTF-8" "LC_ALL=C.UTF-8" "LC_MESSAGES=C.UTF-8 LANG=en_US.UTF-8"; do
    read -ra locale <<<"$other"
    same=$(run "${locale[@]}" -- "${args[@]}")
    if [ "$same" != "$chinese" ]; then
      echo "$other korvane $arguments differs from C.UTF-8:"
      diff <(echo "$chinese") <(echo "$same")
      failures=$((failures + 1))
    fi
  done
  [ "$(run -- "${args[@]}")" = "$chinese" ] || { echo "no locale: korvane $arguments differs"; failures=$((failures + 1)); }
done

# The Chinese texts are the program's own, as they always were.
[ "$(run LC_ALL=C.UTF-8 -- --help | head -1)" = "用法：korvane 命令 [选项]..." ] || { echo "C.UTF-8 help changed"; failures=$((failures + 1)); }
[ "$(run LC_ALL=C.UTF-8 -- write 10.0.0.1 --ip 1.2.3)" = "ip地址错误：--ip 1.2.3" ] || { echo "C.UTF-8 refusal changed"; failures=$((failures + 1)); }
[ "$(run LANG=en_US.UTF-8 -- write 10.0.0.1 --ip 1.2.3)" = "Wrong IP address: --ip 1.2.3" ] || { echo "English refusal: $(run LANG=en_US.UTF-8 -- write 10.0.0.1 --ip 1.2.3)"; failures=$((failures + 1)); }
# Where the change log is, on Linux and on Windows, in both languages.
for locale in LC_ALL=C.UTF-8 LANG=en_US.UTF-8; do
  help=$(run "$locale" -- history --help)
  for path in '~/.local/state/korvane/changes.jsonl' '%LOCALAPPDATA%\korvane\changes.jsonl'; do
    grep -qF -- "$path" <<<"$help" || { echo "$locale korvane history --help does not name $path"; failures=$((failures + 1)); }
  done
done

if [ "$failures" -gt 0 ]; then
  echo "$failures language checks failed"
  exit 1
fi
echo "all ${#runs[@]} runs checked in English and Chinese"
