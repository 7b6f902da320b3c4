#!/bin/sh
# Times the drive transfer ("quillet --transfer", as the drive bar runs it) onto an exFAT
# loop volume against cp -a + sync, Verify against one read of the copy back from the volume
# (cat with every cache dropped), and the zip transfer against zip -r -6 + sync, on the same
# data in the same run, each REPEATS times in turns, and prints the medians and ratios with
# the machine's load. Needs root (loop device, dropping caches) and exfat-fuse.
# Usage: bench/transfer_vs_tools.sh [QUILLET] [FILES] [TOTAL_MIB] [REPEATS]
set -e
Q=$(realpath "${1:-./build/quillet}")
FILES=${2:-2000}
MIB=${3:-1024}
REPEATS=${4:-3}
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
# room for a copy, a verified copy and an archive at once
truncate -s $((MIB * 3 + 256))M "$W/img"
mkfs.exfat "$W/img" > /dev/null
LOOP=$(losetup -f --show "$W/img")
mount.exfat-fuse "$LOOP" "$W/mnt" > /dev/null
sync
echo "load before: $(uptime)"
# run NAME CMD...: wall seconds of one command, with every cache dropped first
run() {
  name=$1; shift
  sync
  echo 3 > /proc/sys/vm/drop_caches 2>/dev/null || true
  /usr/bin/time -f "%e" -o "$W/t" "$@" > /dev/null 2>&1 || { echo "$name failed" >&2; exit 1; }
  echo "$name $(cat "$W/t")"
}
: > "$W/results"
i=0
while [ "$i" -lt "$REPEATS" ]; do
  i=$((i + 1))
  {
  run cp_sync sh -c "cp -a '$W/src/data' '$W/mnt/cp' && sync"
  run read_back sh -c "find '$W/mnt/cp' -type f -exec cat {} + > /dev/null"
  run quillet "$Q" --transfer "$W/mnt/q1" "$W/src/data"
  run quillet_verify "$Q" --transfer --verify "$W/mnt/q2" "$W/src/data"
  rm -rf "$W/mnt/cp" "$W/mnt/q1" "$W/mnt/q2"; sync
  run zip_sync sh -c "cd '$W/src' && zip -q -r -6 '$W/mnt/z.zip' data && sync"
  run quillet_zip "$Q" --transfer --zip "$W/mnt/q.zip" "$W/src/data"
  run quillet_zip_verify "$Q" --transfer --zip --verify "$W/mnt/qv.zip" "$W/src/data"
  rm -f "$W/mnt/z.zip" "$W/mnt/q.zip" "$W/mnt/qv.zip"; sync
  } | tee -a "$W/results"
done
echo "load after: $(uptime)"
# the median of each command's runs, then the ratios
sort -k1,1 -k2,2n "$W/results" | awk '
{ v[$1, ++n[$1]] = $2 }
END {
  for (k in n) { m = n[k]; t[k] = (m % 2) ? v[k, (m + 1) / 2] : (v[k, m / 2] + v[k, m / 2 + 1]) / 2 }
  printf "medians of %d runs (s): cp_sync %.2f, quillet %.2f, quillet_verify %.2f, read_back %.2f, zip_sync %.2f, quillet_zip %.2f, quillet_zip_verify %.2f\n", n["cp_sync"], t["cp_sync"], t["quillet"], t["quillet_verify"], t["read_back"], t["zip_sync"], t["quillet_zip"], t["quillet_zip_verify"]
  printf "copy: quillet/(cp -a + sync) %.2f; with Verify %.2f; Verify adds %.2f s = %.2f reads of the copy back\n", t["quillet"] / t["cp_sync"], t["quillet_verify"] / t["cp_sync"], t["quillet_verify"] - t["quillet"], (t["quillet_verify"] - t["quillet"]) / t["read_back"]
  printf "zip: quillet/(zip -r -6 + sync) %.2f; with Verify %.2f\n", t["quillet_zip"] / t["zip_sync"], t["quillet_zip_verify"] / t["zip_sync"]
}'
