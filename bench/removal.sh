#!/usr/bin/env bash
# The removal benchmark: how long `veridon-scan --remove` takes to quarantine and
# delete a detected folder of many files, beside `rm -rf` of the same tree (the
# file system's own cost of deleting that many files one after another).
#
#   bash bench/removal.sh [--files 5000] [--runs 3] [--bin DIR] [--no-build]
#
# Each run builds a fresh copy of the demo environment (build/demo) in
# bench/out/removal/, puts FILES small files into its detected folder
# C:\Program Files\DemoAdsSuite (half of them in its subfolder "cache"), flushes
# them to the disk, and times one removal with the quarantine on. Every run
# is checked: exit status 0, the folder gone, and one quarantine entry (with
# its own archive) per file. The table goes to stdout and bench/out/removal.md.
set -euo pipefail
cd "$(dirname "$0")/.."

files=5000
runs=3
bin=build/bin
build=1
while (($#)); do
  case "$1" in
    --files) files="$2"; shift ;;
    --runs) runs="$2"; shift ;;
    --bin) bin="$2"; build=0; shift ;;
    --no-build) build=0 ;;
    -h | --help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "removal.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
if ((build)); then
  bash scripts/build.sh >&2
fi
scan="$bin/veridon-scan"
demo_builder=build/demo/veridon-demo-prefix
for needed in "$scan" "$demo_builder" "$bin/Core.def" "$bin/Addition.def"; do
  [ -e "$needed" ] || { echo "removal.sh: $needed is missing (build first)" >&2; exit 2; }
done

out=bench/out/removal
mkdir -p "$out"

now() { date +%s.%N; }

# A fresh environment with the planted folder grown to $files files.
prepare() {
  local dir=$1
  rm -rf "$dir"
  mkdir -p "$dir/program" "$dir/data"
  "$demo_builder" demo/environment.txt "$dir/prefix" >/dev/null
  cp "$bin/Core.def" "$bin/Addition.def" "$dir/program/"
  local folder="$dir/prefix/drive_c/Program Files/DemoAdsSuite"
  python3 - "$folder" "$files" <<'EOF'
import os, sys
folder, count = sys.argv[1], int(sys.argv[2])
for i in range(count):
    sub = folder if i % 2 == 0 else os.path.join(folder, "cache")
    with open(os.path.join(sub, "f%05d.dat" % i), "w") as f:
        f.write("Teliq Veridon removal benchmark file %d\n" % i)
EOF
  sync
}

removal_times=()
rm_times=()
for ((run = 1; run <= runs; run++)); do
  dir="$out/run"
  prepare "$dir"
  start=$(now)
  status=0
  "$scan" --prefix "$dir/prefix" --program-dir "$dir/program" --data-dir "$dir/data" \
    --remove --format tsv >"$dir/removal.tsv" 2>"$dir/removal.err" || status=$?
  end=$(now)
  removal_times+=("$(echo "$end - $start" | bc)")
  if ((status != 0)); then
    echo "removal.sh: run $run ended with status $status (see $dir/removal.tsv, removal.err)" >&2
    exit 1
  fi
  if [ -e "$dir/prefix/drive_c/Program Files/DemoAdsSuite" ]; then
    echo "removal.sh: run $run left the detected folder behind" >&2
    exit 1
  fi
  listed=$("$scan" --program-dir "$dir/program" quarantine list | tail -n +2 | awk '{print $1}')
  entries=$(printf '%s\n' "$listed" | grep -c . || true)
  distinct=$(printf '%s\n' "$listed" | sort -u | grep -c . || true)
  archives=$(find "$dir/program/Quarantine Zone" -maxdepth 1 -type f -name '????????' | wc -l)
  if ((entries < files || distinct != entries || archives != entries)); then
    echo "removal.sh: run $run: $entries entries ($distinct distinct), $archives archives for $files files" >&2
    exit 1
  fi

  # The reference: the same tree deleted by rm.
  prepare "$dir"
  start=$(now)
  rm -rf "$dir/prefix/drive_c/Program Files/DemoAdsSuite"
  end=$(now)
  rm_times+=("$(echo "$end - $start" | bc)")
done

stats() { printf '%s\n' "$@" | awk '{s += $1; q += $1 * $1; n++} END {m = s / n; v = q / n - m * m; if (v < 0) v = 0; printf "%.2f ± %.2f", m, sqrt(v)}'; }
mean() { printf '%s\n' "$@" | awk '{s += $1; n++} END {printf "%.2f", s / n}'; }
removal=$(mean "${removal_times[@]}")
reference=$(mean "${rm_times[@]}")
{
  echo "Removal of a detected folder of $files files ($runs runs, $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg))"
  echo
  echo "| run | wall s | files/s | × rm -rf |"
  echo "|---|---:|---:|---:|"
  echo "| rm -rf (one file after another) | $(stats "${rm_times[@]}") | $(echo "$files / $reference" | bc) | 1.00 |"
  echo "| veridon-scan --remove (quarantine on) | $(stats "${removal_times[@]}") | $(echo "$files / $removal" | bc) | $(printf '%.2f' "$(echo "scale=4; $removal / $reference" | bc)") |"
  echo
  if (($(echo "$removal < 10" | bc))); then
    echo "Goal met: $files files removed in $removal s (under 10 s)."
  else
    echo "Goal missed: $files files took $removal s (goal: under 10 s)."
  fi
} | tee "$out/../removal.md"
