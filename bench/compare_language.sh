#!/bin/sh
# Times the same loop (100,000 iterations, an increment and a string append) in the command
# language through "quillet --run" and in bash, and LIKE matching against bash's [[ == ]].
#   bench/compare_language.sh [BUILD_DIR]      (default: build-rel if built, else build)
set -e
cd "$(dirname "$0")/.."
BIN=${1:-$([ -x build-rel/quillet ] && echo build-rel || echo build)}/quillet
[ -x "$BIN" ] || { echo "build the quillet program first (scripts/build build quillet)"; exit 1; }
N=100000
export XDG_DATA_HOME=$(mktemp -d)
trap 'rm -rf "$XDG_DATA_HOME"' EXIT

now() { date +%s.%N; }
ratio() { echo "$1 $2" | awk '{ printf "%.2f", $1 / $2 }'; }

t0=$(now)
"$BIN" --run "%i = 0; %n = 0; %s = \"s\"; FOR(;%i < $N; %i++){ %n += 1; %s += \"x\"; } ECHO %n;" > /dev/null
t1=$(now)
bash -c "i=0; n=0; s=''; while [ \$i -lt $N ]; do n=\$((n+1)); s+=x; i=\$((i+1)); done; echo \$n" > /dev/null
t2=$(now)
# bash's fast form: arithmetic for and +=
bash -c "n=0; s=''; for ((i=0;i<$N;i++)); do ((n+=1)); s+=x; done; echo \$n" > /dev/null
t3=$(now)
q=$(echo "$t1 $t0" | awk '{ printf "%.3f", $1 - $2 }')
b=$(echo "$t2 $t1" | awk '{ printf "%.3f", $1 - $2 }')
f=$(echo "$t3 $t2" | awk '{ printf "%.3f", $1 - $2 }')
echo "FOR loop, $N iterations: quillet ${q}s, bash ${b}s, bash/quillet $(ratio "$b" "$q")"
echo "FOR loop, $N iterations: quillet ${q}s, bash's fast form (for ((...)); s+=x) ${f}s, quillet/bash $(ratio "$q" "$f") (goal 0.4)"

M=200000
t0=$(now)
"$BIN" --run "%i = 0; %c = 0; %t = \"quarterly_report_2024_final.txt\"; FOR(;%i < $M; %i++){ IF(%t LIKE \"*report_####*.TXT\") %c++; }" > /dev/null
t1=$(now)
bash -c "shopt -s nocasematch; c=0; t=quarterly_report_2024_final.txt; for ((i=0;i<$M;i++)); do if [[ \$t == *report_[0-9][0-9][0-9][0-9]*.TXT ]]; then c=\$((c+1)); fi; done" > /dev/null
t2=$(now)
q=$(echo "$t1 $t0" | awk '{ printf "%.3f", $1 - $2 }')
b=$(echo "$t2 $t1" | awk '{ printf "%.3f", $1 - $2 }')
echo "LIKE in a loop, $M matches: quillet ${q}s, bash ${b}s, bash/quillet $(ratio "$b" "$q")"
