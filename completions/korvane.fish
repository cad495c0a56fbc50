# fish completion for korvane. Commands and options come from the installed
# korvane's own --help, so they follow the program; device addresses come
# from the last `korvane scan`. Nothing here sends anything on the network.

# The command given so far, if any.
function __korvane_command
    for token in (commandline -opc)[2..-1]
        if not string match -q -- '-*' $token
            echo $token
            return 0
        end
    end
    return 1
end

function __korvane_commands
    LC_ALL=C.UTF-8 korvane --help 2>/dev/null | string replace -rf '^  ([a-z][a-z0-9-]*)  .*' '$1'
end

function __korvane_options
    LC_ALL=C.UTF-8 korvane (__korvane_command) --help 2>/dev/null | string replace -rf '^  (--[a-z0-9-]+).*' '$1'
end

function __korvane_addresses
    set -l cache $HOME/.cache
    set -q XDG_CACHE_HOME; and set cache $XDG_CACHE_HOME
    test -r $cache/korvane/addresses; and cat $cache/korvane/addresses
end

# Files with this suffix, and folders to look into, under what is typed.
function __korvane_files -a suffix
    set -l typed (commandline -ct)
    for path in $typed*$suffix $typed*/
        echo $path
    end
end

function __korvane_first_argument
    set -l command (__korvane_command); or return 1
    set -l tokens (commandline -opc)
    set -l after (contains -i -- $command $tokens)
    for token in $tokens[(math $after + 1)..-1]
        string match -q -- '-*' $token; or return 1
    end
    return 0
end

# Fewer than N arguments after the command so far, option values aside.
function __korvane_arguments_before -a count
    set -l command (__korvane_command); or return 1
    set -l tokens (commandline -opc)
    set -l after (contains -i -- $command $tokens)
    set -l seen 0
    set -l skip 0
    for token in $tokens[(math $after + 1)..-1]
        if test $skip = 1
            set skip 0
        else if string match -q -- '--from' $token; or string match -q -- '--wait' $token; or string match -q -- '--reboot-wait' $token
            set skip 1
        else if not string match -q -- '-*' $token
            set seen (math $seen + 1)
        end
    end
    test $seen -lt $count
end

complete -c korvane -f
complete -c korvane -n 'not __korvane_command' -a '(__korvane_commands)'
complete -c korvane -n 'not __korvane_command' -l help -d help
complete -c korvane -n 'not __korvane_command' -l version -d version
complete -c korvane -n '__korvane_command; and string match -q -- "-*" (commandline -ct)' -a '(__korvane_options)'
complete -c korvane -n '__korvane_command' -l dhcp -x -a 'on off'
complete -c korvane -n '__fish_seen_subcommand_from commission' -l at -x -a '(__korvane_addresses)'
complete -c korvane -n '__fish_seen_subcommand_from commission' -l log -x -a '(__korvane_files .csv)'
complete -c korvane -n '__fish_seen_subcommand_from history' -l device -x -a '(__korvane_addresses)'
complete -c korvane -n '__fish_seen_subcommand_from scan watch' -l site -x -a '(__korvane_files .json)'
complete -c korvane -n '__fish_seen_subcommand_from replace' -l from -x -a '(__korvane_files .json)'
complete -c korvane -n '__fish_seen_subcommand_from scan watch' -l prometheus -x -a '(__korvane_files .prom)'
complete -c korvane -n '__fish_seen_subcommand_from apply commission; and __korvane_first_argument' -a '(__korvane_files .csv)'
complete -c korvane -n '__fish_seen_subcommand_from backup restore diff; and __korvane_first_argument' -a '(__korvane_files .json)'
complete -c korvane -n '__fish_seen_subcommand_from restore; and not __korvane_first_argument' -a '(__korvane_addresses)'
complete -c korvane -n '__fish_seen_subcommand_from revert; and __korvane_first_argument' -a '(__korvane_addresses)'
complete -c korvane -n '__fish_seen_subcommand_from replace; and __korvane_arguments_before 2' -a '(__korvane_addresses)'
complete -c korvane -n '__korvane_command; and not __fish_seen_subcommand_from apply backup restore scan dhcp-on commission history revert diff watch replace' -a '(__korvane_addresses)'
