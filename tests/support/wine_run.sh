#!/usr/bin/env bash
# Runs a Windows program under wine, for CTest (the cross build's emulator)
# and the end-to-end tests:  wine_run.sh PROGRAM.exe [ARG...]
#
# A wine program's sockets live in the network namespace of its wineserver,
# so each namespace gets a prefix of its own, under $KORVANE_WINE_ROOT, with
# its wineserver started from inside that namespace (persistent, its output
# going nowhere, so that it holds no caller's pipe open). A new prefix is a
# copy of $KORVANE_WINE_TEMPLATE when that is set, else made by wineboot.
# Stop them all with: wine_run.sh --stop-all
# The DLLs come from the program's folder and the Linux folders named in
# $KORVANE_WINE_DLL_DIRS (separated by ':').
#
# Wine hands its programs no QT_* variable of the caller's (they would be a
# Linux Qt's): each is passed as WINEQT_*, which wine gives the program as
# QT_*. Without a console QtTest writes its log where no one reads it, so a
# QtTest program (tst_*) writes it to a file that is then printed.
set -u
root="${KORVANE_WINE_ROOT:?KORVANE_WINE_ROOT: where the wine prefixes go}"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

if [ "${1:-}" = --stop-all ]; then
    for prefix in "$root"/ns-*/; do
        [ -d "$prefix" ] && WINEPREFIX="$prefix" wineserver -k >/dev/null 2>&1
    done
    exit 0
fi

mkdir -p "$root"
if [ -n "${KORVANE_WINE_DLL_DIRS:-}" ]; then
    WINEPATH="Z:${KORVANE_WINE_DLL_DIRS//:/;Z:}"
    export WINEPATH
fi
namespace=$(stat -L -c %i /proc/self/ns/net)
export WINEPREFIX="$root/ns-$namespace"
{
    flock 9
    if [ ! -f "$WINEPREFIX/.ready" ]; then
        rm -rf "$WINEPREFIX"
        if [ -n "${KORVANE_WINE_TEMPLATE:-}" ]; then
            # Wine's own DLLs (some 600 MB) linked, not copied; the registry,
            # which the server rewrites, copied.
            cp -al "$KORVANE_WINE_TEMPLATE" "$WINEPREFIX"
            cp --remove-destination "$KORVANE_WINE_TEMPLATE"/*.reg "$WINEPREFIX"/
        else
            mkdir -p "$WINEPREFIX"
            wine wineboot --init </dev/null >/dev/null 2>&1 9>&-
        fi
        touch "$WINEPREFIX/.ready"
    fi
    # Fails at once when this prefix's server already runs, which serves.
    # A new one starts wine's own services with the first program, and they
    # would keep that program's output open: started here, writing nowhere.
    if wineserver -p </dev/null >/dev/null 2>&1 9>&-; then
        wine cmd /c exit </dev/null >/dev/null 2>&1 9>&-
    fi
} 9>"$root/ns-$namespace.lock"

while IFS='=' read -r name value; do
    export "WINE$name=$value"
done < <(env | grep '^QT_[A-Z_]*=')

program="$1"
shift
case "$(basename "$program")" in
tst_*)
    log=$(mktemp)
    wine "$program" -o "Z:$log,txt" "$@"
    status=$?
    tr -d '\r' <"$log"
    rm -f "$log"
    exit $status
    ;;
*)
    exec wine "$program" "$@"
    ;;
esac
