#!/usr/bin/env bash
# Builds the Debian package (build/teliq-veridon_<version>_<arch>.deb) and checks
# its contents and desktop data. Not part of the test run: cpack strips and
# compresses the programs, which takes a while on a small machine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
(cd build && cpack -G DEB >/dev/null)
deb=$(ls -t build/teliq-veridon_*.deb | head -1)
dpkg-deb --info "$deb" | grep -E '^ (Package|Version|Depends|Recommends):'
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
for f in usr/bin/veridon usr/bin/veridon-scan usr/bin/veridon-defs \
         usr/lib/teliq-veridon/Core.def usr/lib/teliq-veridon/Addition.def \
         usr/lib/teliq-veridon/installed-program-folder; do
  [ -e "$unpacked/$f" ] || { echo "missing from the package: $f" >&2; exit 1; }
done
desktop-file-validate "$unpacked/usr/share/applications/com.teliq.Veridon.desktop"
appstreamcli validate --no-net "$unpacked/usr/share/metainfo/com.teliq.Veridon.metainfo.xml"
echo "$deb"
