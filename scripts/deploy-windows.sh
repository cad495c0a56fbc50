#!/usr/bin/env bash
# Gathers the cross-built Windows programs with everything they load into
# one folder that runs as it is: Qt's DLLs and plugins and the MinGW runtime
# beside the .exe files, stripped. windeployqt has no Linux build, so the
# DLLs are those the programs and plugins import (objdump -p), followed
# through the DLLs they import in turn; Windows' own are left out.
#
#   scripts/deploy-windows.sh BUILD QT_PREFIX FOLDER
set -euo pipefail
build="$1" qt="$2" folder="$3"
mingw=x86_64-w64-mingw32
search=("$qt/bin" /usr/lib/gcc/$mingw/12-posix /usr/$mingw/lib)

rm -rf "$folder"
mkdir -p "$folder/platforms" "$folder/styles"
cp "$build/app/korvane-setup.exe" "$build/cli/korvane.exe" "$folder/"
# The window on screen (windows), without one for checks (offscreen), and
# the style of today's Windows.
cp "$qt/plugins/platforms/qwindows.dll" "$qt/plugins/platforms/qoffscreen.dll" "$folder/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$folder/styles/"

imports() { "$mingw-objdump" -p "$1" | sed -n 's/^\s*DLL Name: //p'; }
declare -A seen=()
queue=("$folder"/*.exe "$folder"/platforms/*.dll "$folder"/styles/*.dll)
while [ ${#queue[@]} -gt 0 ]; do
  file="${queue[0]}"
  queue=("${queue[@]:1}")
  for dll in $(imports "$file"); do
    key="${dll,,}"
    [ -z "${seen[$key]:-}" ] || continue
    seen[$key]=1
    for dir in "${search[@]}"; do
      if [ -f "$dir/$dll" ]; then
        cp "$dir/$dll" "$folder/"
        queue+=("$folder/$dll")
        break
      fi
    done
  done
done

find "$folder" -name '*.exe' -o -name '*.dll' | xargs "$mingw-strip" --strip-unneeded
cp LICENSE "$folder/LICENSE.txt"
