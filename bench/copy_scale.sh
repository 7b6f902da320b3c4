#!/bin/sh
# How the small-file copy scales: trees of 5,000, 20,000 and 80,000 files (100-8,000 bytes, 200
# folders) copied by `quillet --copy` and by `cp -a` in the same run, in turns, with wall time,
# processor time (user + system) and peak memory of each. A second program (OTHER, e.g. an
# older build) is timed beside them when given.
#   bench/copy_scale.sh [QUILLET] [COUNTS] [OTHER]      COUNTS defaults to "5000 20000 80000"
set -e
Q=${1:-./build-rel/quillet}
COUNTS=${2:-5000 20000 80000}
OTHER=${3:-}
W=$(mktemp -d "${TMPDIR:-/tmp}/qscale-XXXXXX")
trap 'rm -rf "$W"' EXIT
export XDG_DATA_HOME="$W/xdg"
run() {
  name=$1; shift
  # each run starts from an empty data folder: a store left by the run before would be loaded
  # and saved again with the new transfer, and its records would count in this run's memory
  rm -rf "$W/out" "$XDG_DATA_HOME"; mkdir -p "$W/out"; sync
  /usr/bin/time -f "%e %U %S %M" -o "$W/t" "$@" > /dev/null 2>&1
  set -- $(cat "$W/t")
  echo "$name $1 $(awk "BEGIN{print $2 + $3}") $(( $4 / 1024 ))"
}
for n in $COUNTS; do
  rm -rf "$W/src"; mkdir -p "$W/src/tree"
  python3 - "$W/src/tree" "$n" <<'PY'
import os, sys, random
root, n = sys.argv[1], int(sys.argv[2])
random.seed(1)
for i in range(n):
    d = os.path.join(root, "d%03d" % (i % 200))
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, "f%06d.txt" % i), "wb") as f:
        f.write(os.urandom(random.randint(100, 8000)))
PY
  sync
  echo "== $n files (name wall_s cpu_s peak_MiB), load: $(cut -d' ' -f1-3 /proc/loadavg)"
  for round in 1 2; do
    run cp_a cp -a "$W/src/tree" "$W/out/"
    run quillet "$Q" --copy "$W/src/tree" "$W/out"
    [ -n "$OTHER" ] && run other "$OTHER" --copy "$W/src/tree" "$W/out"
  done | tee "$W/r"
  awk '{t[$1]+=$2; c[$1]+=$3; if ($4>m[$1]) m[$1]=$4}
  END {
    printf "quillet / cp -a: wall %.2f, cpu %.2f; peak %d MiB\n", t["quillet"]/t["cp_a"], c["quillet"]/c["cp_a"], m["quillet"]
    if (t["other"] > 0) printf "other / cp -a: wall %.2f, cpu %.2f; peak %d MiB\n", t["other"]/t["cp_a"], c["other"]/c["cp_a"], m["other"]
  }' "$W/r"
done
