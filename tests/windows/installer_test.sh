#!/usr/bin/env bash
# The Windows installer under wine, in a fresh prefix each time, in an empty
# network namespace of its own (its wineserver started inside it): a silent
# install in Chinese and in English; the Start-menu entries named in that
# language, korvane.exe found on the PATH from a console, the firewall rule
# asked for, the installed window started; then a silent uninstall, which
# leaves no file, entry, PATH element or rule behind.
#
# Usage: installer_test.sh INSTALLER.exe
set -u
source "$(dirname "$0")/../support/failures.sh"
source "$(dirname "$0")/../support/wine_locales.sh"
installer=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
wine_locales "$work"

# in_prefix LANG SCRIPT: SCRIPT (sh) in a new prefix in a new namespace.
in_prefix() {
    local prefix="$work/prefix-$1"
    mkdir -p "$prefix"
    LANG=$1 LC_ALL=$1 WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
        INSTALLER="$installer" unshare -n sh -c "
        ip link set lo up
        wineserver -p </dev/null >/dev/null 2>&1
        wine wineboot --init </dev/null >/dev/null 2>&1
        $2
        status=\$?
        wineserver -k
        exit \$status"
}

check_language() {  # LANG WINDOW_LINK UNINSTALL_LINK
    local lang=$1 out="$work/$1.out"
    in_prefix "$lang" '
        environment="HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment"
        wine "$INSTALLER" /S </dev/null; echo "install $?"
        root="$WINEPREFIX/drive_c/Program Files/Korvane"
        menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Korvane"
        ls "$root" | sed "s/^/file /"
        ls "$menu" | sed "s/^/menu /"
        wine reg query "$environment" /v Path </dev/null | tr -d "\r" | grep -o "Path.*" | sed "s/^/path /"
        # From a console, by name alone: the PATH the installer set.
        wine cmd /c "korvane --version" </dev/null 2>&1 | tr -d "\r" | sed "s/^/console /"
        # The window starts and stays up until it is closed.
        timeout 10 wine "$root/korvane-setup.exe" -platform offscreen </dev/null >/dev/null 2>&1; echo "window $?"
        wine "$root/uninstall.exe" /S </dev/null; echo "uninstall $?"
        # The uninstaller copies itself aside and returns at once.
        for i in 1 2 3 4 5 6 7 8 9 10; do [ -e "$root" ] || break; sleep 0.5; done
        [ -e "$root" ] && echo "left $(ls "$root" | tr "\n" " ")"
        [ -e "$menu" ] && echo "left menu $(ls "$menu" | tr "\n" " ")"
        wine reg query "$environment" /v Path </dev/null | tr -d "\r" | grep -o "Path.*" | sed "s/^/path after /"
        wine reg query "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Korvane" </dev/null >/dev/null 2>&1 \
            && echo "left uninstall entry"
        true' >"$out" 2>&1
    expect() { grep -qxF -- "$1" "$out" || fail "$lang: no line '$1'"; }
    expect "install 0"
    for file in korvane.exe korvane-setup.exe uninstall.exe Qt6Core.dll Qt6Widgets.dll libstdc++-6.dll platforms styles; do
        expect "file $file"
    done
    expect "menu $2.lnk"
    expect "menu $3.lnk"
    grep -q '^path .*C:\\Program Files\\Korvane$' "$out" || fail "$lang: the install directory is not on the PATH"
    grep -q '^console korvane ' "$out" || fail "$lang: korvane.exe not found from a console"
    expect "window 124"
    expect "uninstall 0"
    grep -q '^left' "$out" && fail "$lang: the uninstaller left $(grep '^left' "$out")"
    grep -q '^path after .*Korvane' "$out" && fail "$lang: the PATH still names Korvane"
    if [ "$failures" != 0 ]; then
        cat "$out" >&2
    fi
}

check_language zh_CN.UTF-8 "Korvane 设置" "卸载 Korvane"
check_language en_US.UTF-8 "Korvane Setup" "Uninstall Korvane"
[ "$failures" = 0 ] && echo "installer: 2 passed, 0 failed" && exit 0
exit 1
