#!/bin/sh
# Lists a folder of 100,000 files in a file pane and with `ls -l`, and prints the ratio.
# Start-up: time from starting `quillet` to its first painted main window (warm, 5 runs).
#   bench/ui_listing_vs_ls.sh [build-bench-dir] [build-dir]
set -e
BENCH=${1:-build-bench}
BUILD=${2:-build}
FOLDER=${QUILLET_BENCH_FOLDER:-/tmp/quillet-bench-100k}
"$BENCH/bench/bench_ui_listing" --benchmark_counters_tabular=true | tee /tmp/quillet-bench-listing.txt
ls -l "$FOLDER" > /dev/null   # warm the cache as the benchmark did
best=999999
for i in 1 2 3 4 5; do
  s=$(date +%s%N); ls -l "$FOLDER" > /dev/null; e=$(date +%s%N)
  t=$(( (e - s) / 1000000 )); [ "$t" -lt "$best" ] && best=$t
done
pane=$(awk '/BM_ListBigFolder/ {print $0}' /tmp/quillet-bench-listing.txt | awk '{for (i=1;i<=NF;i++) if ($i ~ /^[0-9.]+$/) {print $i; exit}}')
echo "ls -l: ${best} ms (best of 5); pane listing (mean, see loaded_ms above): ${pane} ms"
echo "ratio pane / ls -l: $(awk -v a="$pane" -v b="$best" 'BEGIN { printf "%.2f", a / b }')"
if [ -x "$BUILD/quillet" ] && command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 1280x800x24" sh -c "
    for i in 1 2 3 4 5 6; do QUILLET_STARTUP_PROBE=1 HOME=/tmp XDG_DATA_HOME=/tmp/quillet-bench-data $BUILD/quillet; done" |
    tail -5 | awk '{ s += $(NF-1); print } END { printf "start-up to painted window, mean of 5 warm runs: %.0f ms\n", s / NR }'
fi
