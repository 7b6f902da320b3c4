#!/bin/sh
# Times the drive transfer ("quillet --transfer", as the drive bar runs it) onto an exFAT
# loop volume against cp -a + sync, and the zip transfer against zip -r -6 + sync, on the
# same data in the same run, and prints ratios. Needs root (loop device) and exfat-fuse.
# Usage: bench/transfer_vs_tools.sh [QUILLET] [FILES] [TOTAL_MIB]
set -e
Q=$(realpath "${1:-./build/quillet}")
FILES=${2:-2000}
MIB=${3:-1024}
W=$(mktemp -d "${TMPDIR:-/tmp}/qtbench-XXXXXX")
LOOP=""
cleanup() {
  umount "$W/mnt" 2>/dev/null || true
  [ -n "$LOOP" ] && losetup -d "$LOOP" 2>/dev/null || true
  rm -rf "$W"
}
trap cleanup EXIT
export XDG_DATA_HOME="$W/xdg"
mkdir -p "$W/src/data" "$W/mnt"
python3 - "$W/src/data" "$FILES" "$MIB" <<'PY'
import os, sys
root, n, mib = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
each = mib * 1048576 // n
for i in range(n):
    d = os.path.join(root, "d%02d" % (i % 40))
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, "f%05d.bin" % i), "wb") as f:
        # half random, half text: something for deflate to do
        f.write(os.urandom(each // 2) + (b"quillet transfer " * (each // 34 + 1))[: each - each // 2])
PY
truncate -s $((MIB * 3 + 256))M "$W/img"
mkfs.exfat "$W/img" > /dev/null
LOOP=$(losetup -f --show "$W/img")
mount.exfat-fuse "$LOOP" "$W/mnt" > /dev/null
sync
# run NAME CMD...: wall seconds of one command, with cold source caches
run() {
  name=$1; shift
  sync
  echo 3 > /proc/sys/vm/drop_caches 2>/dev/null || true
  /usr/bin/time -f "%e" -o "$W/t" "$@" > /dev/null 2>&1
  echo "$name $(cat "$W/t")"
}
{
run cp_sync sh -c "cp -a '$W/src/data' '$W/mnt/cp' && sync"
run quillet "$Q" --transfer "$W/mnt/q1" "$W/src/data"
run quillet_verify "$Q" --transfer --verify "$W/mnt/q2" "$W/src/data"
rm -rf "$W/mnt/cp" "$W/mnt/q1" "$W/mnt/q2"; sync
run zip_sync sh -c "cd '$W/src' && zip -q -r -6 '$W/mnt/z.zip' data && sync"
run quillet_zip "$Q" --transfer --zip "$W/mnt/q.zip" "$W/src/data"
} > "$W/results"
cat "$W/results"
awk '{t[$1]=$2}
END {
  printf "copy: quillet/(cp -a + sync) %.2f; with Verify %.2f (Verify adds %.2f of the copy time)\n", t["quillet"]/t["cp_sync"], t["quillet_verify"]/t["cp_sync"], (t["quillet_verify"]-t["quillet"])/t["quillet"]
  printf "zip: quillet/(zip -r -6 + sync) %.2f\n", t["quillet_zip"]/t["zip_sync"]
}' "$W/results"
