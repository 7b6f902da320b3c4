#!/bin/sh
# Times Quillet's zip, unzip and file-list Fill against zip -r -6, unzip and find on the same
# data in the same run, and prints the ratios (quillet / tool; below 1 means Quillet is faster).
#   bench/compare_archive.sh            large file of 256 MiB
#   QUILLET_BENCH_LARGE_MIB=1024 bench/compare_archive.sh
set -e
cd "$(dirname "$0")/.."
QUILLET_CMAKE_ARGS="-DQUILLET_BUILD_BENCH=ON -DQUILLET_BUILD_UI=OFF -DQUILLET_BUILD_TESTS=OFF" \
  scripts/build build-bench bench_archive
out=$(mktemp)
build-bench/bench/bench_archive --benchmark_out="$out" --benchmark_out_format=json "$@"
python3 - "$out" <<'PY'
import json, sys
data = json.load(open(sys.argv[1]))
print()
print("%-36s %10s %10s %8s %8s" % ("benchmark", "quillet s", "tool s", "time x", "size x"))
for b in data["benchmarks"]:
    if "time_ratio" not in b:
        continue
    print("%-36s %10.3f %10.3f %8.2f %8s" % (b["name"].split("/")[0], b["quillet_s"], b["tool_s"], b["time_ratio"],
          ("%.3f" % b["size_ratio"]) if "size_ratio" in b else "-"))
PY
rm -f "$out"
