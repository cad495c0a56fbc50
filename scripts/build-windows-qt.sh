#!/usr/bin/env bash
# Builds Qt for 64-bit Windows from Debian's own sources (qt6-base and
# qt6-serialport, fetched with apt-get source, signatures checked by apt)
# with Debian's mingw-w64 and Debian's host Qt as host tools, and installs
# it into a cache outside the tree. The cache is keyed by the versions of
# the source and compiler packages and by this script, so a second run finds
# it and builds nothing. Prints the Qt prefix on its last line.
#
#   scripts/build-windows-qt.sh            # build if missing, print the prefix
#   KORVANE_WINQT_JOBS=2 scripts/build-windows-qt.sh
#
# As root on Debian 12, after scripts/install-deps.sh. Only what the window,
# the tool and their tests need: Core, Gui, Widgets, Network, Test and
# SerialPort; the windows and offscreen platform plugins; the Windows styles.
set -euo pipefail

cache_root="${KORVANE_WINQT_CACHE:-/var/cache/korvane-winqt}"
jobs="${KORVANE_WINQT_JOBS:-$(nproc)}"
here="$(cd "$(dirname "$0")" && pwd)"

pkgver() { dpkg-query -W -f='${Version}' "$1"; }
# What the build depends on: the host Qt (its moc, rcc and uic build the
# target Qt, and must be of the same version), the compilers and their headers.
qt_version="$(pkgver qt6-base-dev)"
serial_version="$(pkgver qt6-serialport-dev)"
compiler_version="$(pkgver g++-mingw-w64-x86-64-posix)"
headers_version="$(pkgver mingw-w64-x86-64-dev)"
recipe_hash="$(sha256sum "$here/build-windows-qt.sh" | cut -c1-12)"
key="qt-${qt_version}_serialport-${serial_version}_gcc-${compiler_version}_mingw-${headers_version}_${recipe_hash}"
key="${key//[^A-Za-z0-9._-]/_}"
prefix="$cache_root/$key"

if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

started=$SECONDS
work="$cache_root/build-$key"
rm -rf "$prefix" "$work"
mkdir -p "$prefix" "$work/src"
trap 'echo "Qt for Windows: build failed; its work folder $work is kept" >&2' ERR

# The source packages of the versions installed, through a deb-src list of
# the archive the machine already uses. A private list and state folder: the
# machine's own apt sources and package lists stay as they are.
apt_dir="$work/apt"
mkdir -p "$apt_dir/sources" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  awk 'BEGIN{RS=""; ORS="\n\n"} /Types:[^\n]*deb/ && /debian/ {sub(/Types:[^\n]*/, "Types: deb-src"); print}' "$f"
done >"$apt_dir/sources/src.sources"
if [ -f /etc/apt/sources.list ]; then
  sed -n 's/^deb \(.*debian.*\)/deb-src \1/p' /etc/apt/sources.list >"$apt_dir/sources/src.list"
fi
apt_opts=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$apt_dir/sources"
          -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
          -o "APT::Sandbox::User=root")
apt-get "${apt_opts[@]}" -qq update
(cd "$work/src" && apt-get "${apt_opts[@]}" -qq source "qt6-base=$qt_version" "qt6-serialport=$serial_version" >/dev/null)
qtbase_src="$(echo "$work"/src/qt6-base-*/)"
serial_src="$(echo "$work"/src/qt6-serialport-*/)"

# The compilers, kept inside the prefix: Qt's own toolchain file for the
# programs built against it loads this one by its path.
cat >"$prefix/mingw-toolchain.cmake" <<'EOF'
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF

# Features the programs do not use are off, which also spares their build.
# Traps of this version: Debian strips the wintab sources (no tablet events);
# without direct2d, or without OpenGL, qwindows.dll does not build, so only
# direct2d1_1 goes; the Android deployment tool would be built for a cross
# build.
features_off=(sql printsupport xml concurrent dbus vulkan openssl
              tabletevent direct2d1_1 androiddeployqt)
feature_args=()
for f in "${features_off[@]}"; do feature_args+=("-DFEATURE_${f//-/_}=OFF"); done

qt_step() { echo "Qt for Windows: $* ($((SECONDS - started)) s)" >&2; }

qt_step "configuring qtbase"
cmake -S "$qtbase_src" -B "$work/qtbase" -G Ninja >"$work/qtbase-configure.log" \
  -DCMAKE_TOOLCHAIN_FILE="$prefix/mingw-toolchain.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DQT_QMAKE_TARGET_MKSPEC=win32-g++ -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
  -DQT_BUILD_BENCHMARKS=OFF -DBUILD_WITH_PCH=OFF -DQT_GENERATE_SBOM=OFF \
  -DINPUT_openssl=no -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF \
  -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF \
  -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF -DFEATURE_system_doubleconversion=OFF \
  -DFEATURE_gui=ON -DFEATURE_widgets=ON -DFEATURE_network=ON -DFEATURE_testlib=ON \
  -DFEATURE_style_windows=ON -DFEATURE_style_windowsvista=ON -DFEATURE_style_fusion=ON \
  "${feature_args[@]}"
qt_step "building qtbase on $jobs jobs"
cmake --build "$work/qtbase" -j"$jobs" >"$work/qtbase-build.log"
cmake --install "$work/qtbase" >/dev/null

qt_step "building qtserialport"
cmake -S "$serial_src" -B "$work/serialport" -G Ninja >"$work/serialport-configure.log" \
  -DCMAKE_TOOLCHAIN_FILE="$prefix/lib/cmake/Qt6/qt.toolchain.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DBUILD_WITH_PCH=OFF
cmake --build "$work/serialport" -j"$jobs" >"$work/serialport-build.log"
cmake --install "$work/serialport" >/dev/null

# What was built, how long it took and how large it is, for the README.
{
  echo "key $key"
  echo "qt6-base $qt_version, qt6-serialport $serial_version, g++-mingw-w64 $compiler_version"
  echo "build seconds $((SECONDS - started)) on $jobs jobs"
  echo "installed $(du -sm "$prefix" | cut -f1) MB in $(find "$prefix" -type f | wc -l) files"
} >"$prefix/build-info.txt"
rm -rf "$work"
touch "$prefix/.complete"
trap - ERR
cat "$prefix/build-info.txt" >&2
echo "$prefix"
