#!/bin/bash
# The shell completions of korvane against the program itself: bash is
# loaded with bash-completion and asked for real command lines, fish is asked
# through `complete -C`, zsh is parsed. Nothing here sends anything: korvane
# is only asked for --help.
# Usage: check_completions.sh SOURCE_DIR KORVANE_BINARY
set -euo pipefail
source_dir=$(realpath "$1")
korvane_binary=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# korvane as a shell finds it, and a last scan of three devices.
mkdir -p "$work/bin" "$work/cache/korvane" "$work/files/sub"
ln -s "$korvane_binary" "$work/bin/korvane"
printf '%s\n' 192.168.36.105 192.168.36.106 10.20.0.15 >"$work/cache/korvane/addresses"
touch "$work/files/plan.csv" "$work/files/site.json" "$work/files/notes.txt"
export PATH="$work/bin:$PATH" XDG_CACHE_HOME="$work/cache"
cd "$work/files"

failures=0
expect() {  # expect SHELL LINE WANTED... : every wanted word is offered
  local shell=$1 line=$2 offered
  shift 2
  offered=$("complete_$shell" "$line")
  for wanted in "$@"; do
    if ! grep -qxF -- "$wanted" <<<"$offered"; then
      echo "$shell: '$line' does not offer '$wanted'; it offers: $(tr '\n' ' ' <<<"$offered")"
      failures=$((failures + 1))
    fi
  done
}
refuse() {  # refuse SHELL LINE UNWANTED... : none of these is offered
  local shell=$1 line=$2 offered
  shift 2
  offered=$("complete_$shell" "$line")
  for unwanted in "$@"; do
    if grep -qxF -- "$unwanted" <<<"$offered"; then
      echo "$shell: '$line' offers '$unwanted'"
      failures=$((failures + 1))
    fi
  done
}

complete_bash() {
  bash --norc --noprofile -c '
    source /usr/share/bash-completion/bash_completion
    source "$1"
    complete -p korvane >/dev/null || exit 1
    COMP_LINE=$2
    COMP_POINT=${#COMP_LINE}
    read -ra COMP_WORDS <<<"$COMP_LINE"
    [[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _korvane korvane "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    printf "%s\n" "${COMPREPLY[@]}"' _ "$source_dir/completions/korvane.bash" "$1"
}

complete_fish() {
  fish --no-config -c "source $source_dir/completions/korvane.fish; complete -C '$1'" | cut -f1
}

bash --norc --noprofile -c 'source /usr/share/bash-completion/bash_completion; source "$1"; complete -p korvane' \
  _ "$source_dir/completions/korvane.bash"
for shell in bash fish; do
  echo "-- $shell"
  expect "$shell" "korvane " scan read write apply backup restore reboot dhcp-on commission history revert diff watch replace
  expect "$shell" "korvane --" --help --version
  expect "$shell" "korvane write --" --ip --mask --gateway --dns --server-addr --server-port --card --card10 \
    --device-id --dhcp --dry-run --help
  expect "$shell" "korvane scan --" --wait --broadcast --json --csv
  expect "$shell" "korvane write 192.168.36.105 --dhcp " on off
  expect "$shell" "korvane read " 192.168.36.105 192.168.36.106 10.20.0.15
  expect "$shell" "korvane reboot 192.168.36.105 " 192.168.36.106
  expect "$shell" "korvane apply " plan.csv
  refuse "$shell" "korvane apply " notes.txt site.json
  expect "$shell" "korvane restore " site.json
  expect "$shell" "korvane diff " site.json
  refuse "$shell" "korvane diff " plan.csv 192.168.36.105
  refuse "$shell" "korvane diff site.json " site.json 192.168.36.105
  expect "$shell" "korvane diff site.json --" --json --csv --wait
  expect "$shell" "korvane watch --" --interval --json --prometheus --site
  refuse "$shell" "korvane watch " 192.168.36.105
  expect "$shell" "korvane watch --site " site.json
  expect "$shell" "korvane scan --" --prometheus --site
  expect "$shell" "korvane replace " 192.168.36.105
  expect "$shell" "korvane replace 02:4B:56:12:01:0A " 192.168.36.105
  refuse "$shell" "korvane replace 02:4B:56:12:01:0A 192.168.36.105 " 10.20.0.15
  expect "$shell" "korvane replace --from " site.json
  expect "$shell" "korvane replace 02:4B:56:12:01:0A 10.20.0.15 --" --from --dry-run --json
  expect "$shell" "korvane restore site.json " 10.20.0.15
  expect "$shell" "korvane restore site.json --" --by-address --dry-run --reboot
  expect "$shell" "korvane reboot 192.168.36.255 --" --yes
  refuse "$shell" "korvane scan " 192.168.36.105 plan.csv
  expect "$shell" "korvane commission " plan.csv
  refuse "$shell" "korvane commission " notes.txt site.json 192.168.36.105
  expect "$shell" "korvane commission plan.csv --at " 192.168.36.105 10.20.0.15
  expect "$shell" "korvane commission plan.csv --at 192.168.36.105 --log " plan.csv
  expect "$shell" "korvane commission plan.csv --at 192.168.36.105 --" --all --log --keep-going
  refuse "$shell" "korvane history " 192.168.36.105 plan.csv
  expect "$shell" "korvane history --device " 192.168.36.105 10.20.0.15
  expect "$shell" "korvane revert " 192.168.36.105 10.20.0.15
  refuse "$shell" "korvane revert 192.168.36.105 " 10.20.0.15
done
expect bash "korvane apply --parallel 4 " plan.csv
expect bash "korvane apply " sub
expect fish "korvane apply " sub/

echo "-- zsh"
zsh -n "$source_dir/completions/_korvane"
zsh -f -c "fpath=($source_dir/completions \$fpath); autoload -Uz compinit; compinit -u -d $work/zcompdump; (( \${+_comps[korvane]} ))"

if [ "$failures" -gt 0 ]; then
  echo "$failures completion checks failed"
  exit 1
fi
echo "all completion checks passed"
