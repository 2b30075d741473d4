#!/usr/bin/env bash
# `cmake --install` into a temporary DESTDIR: the tree, the commands, the
# desktop data through their validators, and (as root) the installed copy run
# by a user who cannot write its folder.
# Usage: install_layout_test.sh BUILD_DIR
set -euo pipefail
build=$1
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null
root=$stage/usr
program=$root/lib/teliq-veridon
for f in veridon veridon-scan veridon-defs; do
  [ -x "$program/$f" ] && [ ! -L "$program/$f" ] || fail "$f missing from the program folder"
  [ "$(readlink "$root/bin/$f")" = "../lib/teliq-veridon/$f" ] || fail "bin/$f is no link into the program folder"
done
for f in Core.def Addition.def Language/English.lng installed-program-folder \
         ../../share/applications/com.teliq.Veridon.desktop \
         ../../share/metainfo/com.teliq.Veridon.metainfo.xml \
         ../../share/icons/hicolor/scalable/apps/com.teliq.Veridon.svg; do
  [ -f "$program/$f" ] || fail "$f missing"
done
# Nothing else: no test programs, no libraries, no headers.
extra=$(cd "$stage" && find . -type f -o -type l | grep -v -E '^\./usr/(bin/veridon(-scan|-defs)?|lib/teliq-veridon/(veridon|veridon-scan|veridon-defs|ORVELtray|Core\.def|Addition\.def|installed-program-folder|Language/[^/]+\.lng)|share/(applications|metainfo|icons/hicolor/scalable/apps)/com\.teliq\.Veridon\.[a-z.]+)$' || true)
[ -z "$extra" ] || fail "unexpected files installed: $extra"

"$root/bin/veridon-scan" --version | grep -q '^veridon-scan ' || fail "veridon-scan --version through its link"
"$root/bin/veridon-defs" verify "$program/Core.def" "$program/Addition.def" >/dev/null \
  || fail "installed definitions do not verify"
desktop-file-validate "$root/share/applications/com.teliq.Veridon.desktop"
appstreamcli validate --no-net "$root/share/metainfo/com.teliq.Veridon.metainfo.xml" >/dev/null

if [ "$(id -u)" -ne 0 ]; then
  echo "not root: the run as another user is skipped"
  exit 0
fi
# A user without write access to the installed folder: a scan that removes a
# test file keeps its quarantine, scan cache and log in that user's data folder.
chmod 755 "$stage"
home=$(mktemp -d)
trap 'rm -rf "$stage" "$home"' EXIT
mkdir -p "$home/.wine/drive_c" "$home/.wine/dosdevices"
ln -s / "$home/.wine/dosdevices/z:"
for r in system user userdef; do printf 'WINE REGISTRY Version 2\n' >"$home/.wine/$r.reg"; done
printf '%s' 'X5O!P%@AP[4\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*' >"$home/eicar.com"
touch "$stage/before-run"
sleep 1
chown -R nobody:nogroup "$home"
chmod 755 "$home"
run() { setpriv --reuid=nobody --regid=nogroup --clear-groups env -i HOME="$home" PATH=/usr/bin:/bin "$@"; }
run "$root/bin/veridon-scan" --one "$home/eicar.com" --remove --quarantine >/dev/null \
  || fail "the installed scanner run by nobody"
state="$home/.local/share/Teliq/Teliq Veridon"
[ ! -e "$home/eicar.com" ] || fail "the test file was not removed"
[ -f "$state/Quarantine Zone/info.db" ] || fail "no quarantine in the user's data folder"
[ -f "$state/ORVELDataBase.db" ] || fail "no scan cache in the user's data folder"
ls "$state/log/Scan/"*.log >/dev/null || fail "no scan log in the user's data folder"
[ -f "$home/.config/Teliq/Teliq Veridon/config.ini" ] || fail "no config.ini in the user's config folder"
[ -z "$(find "$program" -newer "$stage/before-run")" ] \
  || fail "something was written into the installed program folder"
run "$root/bin/veridon-scan" quarantine list | grep -q 'eicar.com' || fail "quarantine list as nobody"
echo "install layout ok"
