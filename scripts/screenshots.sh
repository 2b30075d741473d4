#!/usr/bin/env bash
# Builds, then draws every page and dialog of the window on the offscreen
# platform into docs/screenshots/*.png. The scan pages show a real smart scan
# of the demo environment (build/demo/prefix), run in a program and data
# folder of its own so no user's settings, quarantine or scan cache change.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh

demo=build/demo
rm -rf "$demo/prefix"
"$demo/veridon-demo-prefix" demo/environment.txt "$demo/prefix"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/program" "$scratch/data"
cp build/bin/Core.def build/bin/Addition.def "$scratch/program/"
cp -r build/bin/Language "$scratch/program/"

mkdir -p docs/screenshots
QT_QPA_PLATFORM=offscreen WINEPREFIX="$PWD/$demo/prefix" \
    VERIDON_PROGRAM_DIR="$scratch/program" VERIDON_DATA_DIR="$scratch/data" \
    build/tests/veridon-render-windows docs/screenshots
