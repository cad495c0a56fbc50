#!/usr/bin/env bash
# Builds the Debian package in a configured build folder (default: build),
# checks it the way Debian would (lintian, desktop-file-validate, appstreamcli),
# installs it with apt, runs the installed program's --version and --help, and
# removes it again. As root on Debian 12, after scripts/install-deps.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"

cmake --build "$build" -j"$(nproc)"
rm -f "$build"/korvane-setup_*.deb
(cd "$build" && cpack -G DEB)
deb="$(realpath "$build"/korvane-setup_*.deb)"
echo "-- $deb"
dpkg-deb --field "$deb"
dpkg-deb --contents "$deb"

echo "-- lintian"
lintian --fail-on error,warning "$deb"

echo "-- the package's AppStream component with its desktop entry and icons"
tree="$(mktemp -d)"
dpkg-deb -x "$deb" "$tree"
appstreamcli validate-tree --no-net "$tree"

echo "-- the programs are built hardened"
# As Debian builds its own: relocations resolved at start and then made
# read-only (full RELRO), and stack protection.
# (readelf's whole output is read first: grep -q would leave it writing to a
# closed pipe, which pipefail takes for a failure.)
for program in "$tree"/usr/bin/*; do
  dynamic="$(readelf -dW "$program")"
  segments="$(readelf -lW "$program")"
  symbols="$(readelf -sW --dyn-syms "$program")"
  grep -Eq 'FLAGS.*(BIND_NOW| NOW)' <<<"$dynamic" || { echo "$program: not linked with -z now" >&2; exit 1; }
  grep -q GNU_RELRO <<<"$segments" || { echo "$program: no read-only relocations" >&2; exit 1; }
  grep -q __stack_chk_fail <<<"$symbols" || { echo "$program: no stack protection" >&2; exit 1; }
  echo "$(basename "$program"): full RELRO, stack protection"
done
rm -rf "$tree"

echo "-- install"
export DEBIAN_FRONTEND=noninteractive
trap 'apt-get remove -y -qq korvane-setup >/dev/null 2>&1 || true' EXIT
apt-get install -y -qq "$deb" >/dev/null

echo "-- desktop entry and AppStream metadata as installed"
desktop-file-validate /usr/share/applications/com.korvane.setup.desktop
appstreamcli validate --no-net /usr/share/metainfo/com.korvane.setup.metainfo.xml

echo "-- the installed program"
# No display at all: --version and --help must answer without opening a
# window (and so without binding the device port).
version="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM /usr/bin/korvane-setup --version)"
echo "$version"
[ "$version" = "korvane-setup $(dpkg-deb --field "$deb" Version)" ]
help="$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen /usr/bin/korvane-setup --help)"
echo "$help"
grep -q -- '--version' <<<"$help"
/usr/bin/korvane-device-emulator --help >/dev/null
# The tool speaks English when the locale asks, and nothing else changes.
english_help="$(env -u LC_ALL -u LC_MESSAGES LANG=en_US.UTF-8 unshare -n -- /usr/bin/korvane --help)"
grep -q '^Usage: korvane' <<<"$english_help"
! grep -qP '[\x{4e00}-\x{9fff}]' <<<"$english_help"
LC_ALL=C.UTF-8 unshare -n -- /usr/bin/korvane --help | grep -q '^用法：korvane'
man -w korvane-setup korvane-device-emulator korvane
man -w -L zh_CN korvane-setup korvane | grep -c /zh_CN/ | grep -qx 2

echo "-- completions of korvane"
bash --norc --noprofile -c 'source /usr/share/bash-completion/bash_completion
  source /usr/share/bash-completion/completions/korvane; complete -p korvane'
zsh -n /usr/share/zsh/vendor-completions/_korvane
fish -n /usr/share/fish/vendor_completions.d/korvane.fish

echo "-- remove"
apt-get remove -y -qq korvane-setup >/dev/null
trap - EXIT
[ ! -e /usr/bin/korvane-setup ]
