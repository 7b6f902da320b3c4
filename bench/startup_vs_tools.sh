#!/bin/sh
# Start-up of a terminal verb: "quillet --run 'ECHO 1'" and "quillet --version" against
# /bin/true and python3 -c pass, each the mean of N warm runs in the same loop, with the
# peak memory of one run.
#   bench/startup_vs_tools.sh [BUILD_DIR] [N]      (defaults: build-rel if built, else build; 50)
set -e
cd "$(dirname "$0")/.."
DIR=${1:-$([ -x build-rel/quillet ] && echo build-rel || echo build)}
N=${2:-50}
Q=$DIR/quillet
[ -x "$Q" ] || { echo "build the quillet program first (scripts/build $DIR quillet)"; exit 1; }
W=$(mktemp -d)
trap 'rm -rf "$W"' EXIT
export XDG_DATA_HOME="$W/data" XDG_CONFIG_HOME="$W/config"

# mean wall milliseconds of N runs of a command
mean_ms() {
  python3 - "$N" "$@" <<'PY'
import subprocess, sys, time
n, cmd = int(sys.argv[1]), sys.argv[2:]
subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)  # warm
t = time.perf_counter()
for _ in range(n):
    subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
print("%.1f" % ((time.perf_counter() - t) * 1000 / n))
PY
}
peak_kib() { /usr/bin/time -f "%M" "$@" 2>&1 >/dev/null | tail -1; }

run=$(mean_ms "$Q" --run 'ECHO 1')
ver=$(mean_ms "$Q" --version)
tru=$(mean_ms /bin/true)
py=$(mean_ms python3 -c pass)
echo "quillet --run 'ECHO 1': ${run} ms, peak $(peak_kib "$Q" --run 'ECHO 1') KiB"
echo "quillet --version:      ${ver} ms, peak $(peak_kib "$Q" --version) KiB"
echo "/bin/true:              ${tru} ms; python3 -c pass: ${py} ms, peak $(peak_kib python3 -c pass) KiB"
echo "ratio quillet --run / python3 -c pass: $(awk -v a="$run" -v b="$py" 'BEGIN { printf "%.2f", a / b }') (goal: under 15 ms and 12 MiB)"
