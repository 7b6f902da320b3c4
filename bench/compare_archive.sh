#!/bin/sh
# Times Quillet's zip, unzip and file-list Fill against the tools a user would pick (zip -r -6,
# bsdtar -xf and unzip, find) on the same data in the same run, and prints the ratios
# (quillet / tool; below 1 means Quillet is faster). Each benchmark runs in a process of its
# own, so that the peak memory shown is its own.
#   bench/compare_archive.sh                  the large file is 256 MiB
#   QUILLET_BENCH_LARGE_MIB=1024 bench/compare_archive.sh
#   bench/compare_archive.sh 'BM_Zip.*'       only the benchmarks matching a pattern
set -e
cd "$(dirname "$0")/.."
QUILLET_CMAKE_ARGS="-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLET_BUILD_BENCH=ON -DQUILLET_BUILD_UI=OFF -DQUILLET_BUILD_TESTS=OFF" \
  scripts/build build-bench bench_archive
pattern=${1:-.}
out=$(mktemp -d)
i=0
for name in $(build-bench/bench/bench_archive --benchmark_list_tests | grep -E "$pattern"); do
  i=$((i + 1))
  build-bench/bench/bench_archive --benchmark_filter="^${name}\$" --benchmark_out="$out/$i.json" \
    --benchmark_out_format=json >/dev/null
done
echo "load: $(uptime)"
python3 - "$out" <<'PY'
import glob, json, sys
goals = {"BM_ZipLargeText": 0.3, "BM_Zip20000SmallFiles": 0.3, "BM_UnzipLargeText": 0.5,
         "BM_Unzip20000SmallFiles": 0.6}
anchors = {"BM_ZipLargeText": "zip -6", "BM_Zip20000SmallFiles": "zip -r -6", "BM_UnzipLargeText": "bsdtar -xf",
           "BM_Unzip20000SmallFiles": "bsdtar -xf", "BM_PackWorker20000SmallFiles": "zip -r -6",
           "BM_Fill100000Files_TenthMatch": "find", "BM_Fill100000Files_AllMatch": "find"}
print()
print("%-32s %-11s %9s %9s %7s %6s %7s %8s" % ("benchmark", "anchor", "quillet s", "anchor s", "time x", "goal",
                                                 "size x", "RSS MiB"))
for f in sorted(glob.glob(sys.argv[1] + "/*.json"), key=lambda p: int(p.split("/")[-1][:-5])):
    for b in json.load(open(f))["benchmarks"]:
        if "time_ratio" not in b:
            continue
        n = b["name"].split("/")[0]
        goal = goals.get(n)
        print("%-32s %-11s %9.3f %9.3f %7.2f %6s %7s %8.0f" % (n, anchors.get(n, "-"), b["quillet_s"], b["tool_s"],
              b["time_ratio"], ("<=%.1f" % goal) if goal else "-",
              ("%.3f" % b["size_ratio"]) if "size_ratio" in b else "-", b.get("peak_rss_mib", 0)))
        if "unzip_ratio" in b:
            print("%-32s %-11s %9s %9s %7.2f" % ("", "unzip", "", "", b["unzip_ratio"]))
PY
rm -rf "$out"
