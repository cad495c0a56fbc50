# bash completion for korvane                              -*- shell-script -*-
# Commands and options come from the installed korvane's own --help, so they
# follow the program; device addresses come from the last `korvane scan`.
# Nothing here sends anything on the network.

# The commands, or the options of one command, as its --help lists them.
_korvane_commands()
{
    LC_ALL=C.UTF-8 "$1" --help 2>/dev/null | sed -n 's/^  \([a-z][a-z0-9-]*\)  .*/\1/p'
}

_korvane_options()
{
    sed -n 's/^  \(--[a-z0-9-]*\).*/\1/p' <<<"$1"
}

_korvane_addresses()
{
    local cache="${XDG_CACHE_HOME:-$HOME/.cache}/korvane/addresses"
    [[ -r $cache ]] && cat -- "$cache"
}

_korvane()
{
    local cur prev words cword
    _init_completion || return

    local korvane=${words[0]} command= i
    for ((i = 1; i < cword; i++)); do
        if [[ ${words[i]} != -* ]]; then
            command=${words[i]}
            break
        fi
    done

    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W '--help --version' -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$(_korvane_commands "$korvane")" -- "$cur"))
        fi
        return
    fi

    local help
    help=$(LC_ALL=C.UTF-8 "$korvane" "$command" --help 2>/dev/null)
    # An option's help line names its value after one space: "--wait 秒".
    local valued
    valued=$(sed -n 's/^  \(--[a-z0-9-]*\) [^ ].*/\1/p' <<<"$help")

    if [[ $prev == --* ]] && grep -qxF -- "$prev" <<<"$valued"; then
        case $prev in
            --dhcp) COMPREPLY=($(compgen -W 'on off' -- "$cur")) ;;
            --at | --device) COMPREPLY=($(compgen -W "$(_korvane_addresses)" -- "$cur")) ;;
            --log) _filedir csv ;;
            --site | --from) _filedir json ;;
            --prometheus) _filedir prom ;;
        esac
        return
    fi
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$(_korvane_options "$help")" -- "$cur"))
        return
    fi

    # How many arguments of the command come before this one, option values aside.
    local positional=0
    for ((i = i + 1; i < cword; i++)); do
        if [[ ${words[i]} == --* ]]; then
            grep -qxF -- "${words[i]}" <<<"$valued" && ((i++))
        else
            ((positional++))
        fi
    done

    case $command in
        apply | commission)
            ((positional == 0)) && _filedir csv
            ;;
        backup | diff)
            ((positional == 0)) && _filedir json
            ;;
        restore)
            if ((positional == 0)); then
                _filedir json
            else
                COMPREPLY=($(compgen -W "$(_korvane_addresses)" -- "$cur"))
            fi
            ;;
        replace)
            ((positional < 2)) && COMPREPLY=($(compgen -W "$(_korvane_addresses)" -- "$cur"))
            ;;
        revert)
            ((positional == 0)) && COMPREPLY=($(compgen -W "$(_korvane_addresses)" -- "$cur"))
            ;;
        scan | dhcp-on | history | watch) ;;
        *)
            COMPREPLY=($(compgen -W "$(_korvane_addresses)" -- "$cur"))
            ;;
    esac
} &&
    complete -F _korvane korvane

# ex: filetype=sh
