#!/bin/sh
# Times "quillet --copy" against cp, rsync and zip on the same data in the same run and
# prints ratios. Usage: bench/copy_vs_tools.sh [QUILLET] [BIG_MIB] [SMALL_FILES]
# The data lies in a fresh folder under ${TMPDIR:-/tmp}; every copy lands in a new folder.
set -e
Q=${1:-./build/quillet}
BIG=${2:-1024}
SMALL=${3:-20000}
W=$(mktemp -d "${TMPDIR:-/tmp}/qbench-XXXXXX")
trap 'rm -rf "$W"' EXIT
export XDG_DATA_HOME="$W/xdg"
mkdir -p "$W/src/tree"
head -c $((BIG * 1048576)) /dev/urandom > "$W/src/big.bin"
python3 - "$W/src/tree" "$SMALL" <<'PY'
import os, sys, random
root, n = sys.argv[1], int(sys.argv[2])
random.seed(1)
for i in range(n):
    d = os.path.join(root, "d%03d" % (i % 200))
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, "f%05d.txt" % i), "wb") as f:
        f.write(os.urandom(random.randint(100, 8000)))
PY
sync
# run NAME CMD...: wall seconds and peak memory (KiB) of one command
run() {
  name=$1; shift
  sync
  /usr/bin/time -f "%e %M" -o "$W/t" "$@" > /dev/null 2>&1
  set -- $(cat "$W/t")
  echo "$name $1 $2"
}
for n in 1 2 3 4 5 6 7 8 9; do mkdir -p "$W/out$n"; done
{
run big_cp cp "$W/src/big.bin" "$W/out1/"
run big_cp_sync sh -c "cp '$W/src/big.bin' '$W/out2/' && sync"
run big_quillet "$Q" --copy "$W/src/big.bin" "$W/out3"
run tree_cp cp -r "$W/src/tree" "$W/out4/"
run tree_cp_sync sh -c "cp -r '$W/src/tree' '$W/out5/' && sync"
run tree_cp_a cp -a "$W/src/tree" "$W/out8/"
run tree_cp_a_sync sh -c "cp -a '$W/src/tree' '$W/out9/' && sync"
run tree_rsync rsync -a "$W/src/tree" "$W/out6/"
run tree_quillet "$Q" --copy "$W/src/tree" "$W/out7"
} > "$W/results"
cat "$W/results"
awk '{t[$1]=$2; m[$1]=$3}
END {
  printf "1 GiB-class file: quillet/cp %.2f, quillet/(cp+sync) %.2f, peak %d KiB\n", t["big_quillet"]/t["big_cp"], t["big_quillet"]/t["big_cp_sync"], m["big_quillet"]
  printf "small files: quillet/cp %.2f, quillet/(cp+sync) %.2f, quillet/(cp -a) %.2f, quillet/(cp -a && sync) %.2f (goal 0.8), quillet/rsync %.2f, peak %d KiB\n", t["tree_quillet"]/t["tree_cp"], t["tree_quillet"]/t["tree_cp_sync"], t["tree_quillet"]/t["tree_cp_a"], t["tree_quillet"]/t["tree_cp_a_sync"], t["tree_quillet"]/t["tree_rsync"], m["tree_quillet"]
}' "$W/results"
