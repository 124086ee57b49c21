#!/usr/bin/env bash
# Times the benchmark programs under two or more builds of qorvel and under
# Lua 5.4 in one session, in turns (Lua, the first build, the second, ...,
# then again), so that other work on a shared machine weighs on all alike.
# Prints each program's median seconds for Lua and for each build, and each
# build's ratio to Lua. Wall-clock medians of RUNS rounds after one warm-up.
#
#   bench/compare.sh main/qorvel build/qorvel
#   RUNS=9 PROGRAMS="count fib" bench/compare.sh a/qorvel b/qorvel
#
# Benchmarks are not tests: nothing here fails on time.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
runs=${RUNS:-5}
lua=${LUA:-lua5.4}
[ $# -ge 1 ] || { echo "usage: compare.sh qorvel [qorvel ...]" >&2; exit 1; }
command -v "$lua" > /dev/null || { echo "compare.sh: $lua is missing" >&2; exit 1; }
programs=${PROGRAMS:-$(cd "$here/programs" && for f in *.lua; do printf '%s ' "${f%.lua}"; done)}

work=$(mktemp -d /tmp/qorvel_compare_XXXXXX)
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

# One folder per build, as a user would have it (see run.sh).
builds=$#
for i in $(seq "$builds"); do
  binary=$(realpath "${!i}")
  [ -x "$binary" ] || { echo "compare.sh: no qorvel at $binary" >&2; exit 1; }
  mkdir -p "$work/$i/dt"
  cp "$binary" "$work/$i/qorvel"
  : > "$work/$i/debug.ini"
  cp "$here"/programs/*.txt "$here"/programs/*.lua "$work/$i/"
  cp "$here/programs/t0.dat" "$work/$i/dt/"
done

seconds() {
  local start end
  start=$(date +%s%N)
  "$@" > /dev/null
  end=$(date +%s%N)
  echo "scale=4; ($end - $start) / 1000000000" | bc
}

median() { sort -n | awk '{ t[NR] = $1 } END { printf "%.3f", t[int((NR + 1) / 2)] }'; }

printf '%-9s %8s' program lua_s
for i in $(seq "$builds"); do printf ' %8s %6s' "q${i}_s" ratio; done
echo
for name in $programs; do
  cd "$work/1"
  "$lua" "$name.lua" > /dev/null
  for i in $(seq "$builds"); do (cd "$work/$i" && ./qorvel "$name.txt" > /dev/null); done
  : > "$work/times"
  for _ in $(seq "$runs"); do
    echo "0 $(cd "$work/1" && seconds "$lua" "$name.lua")" >> "$work/times"
    for i in $(seq "$builds"); do
      echo "$i $(cd "$work/$i" && seconds ./qorvel "$name.txt")" >> "$work/times"
    done
  done
  l=$(awk '$1 == 0 { print $2 }' "$work/times" | median)
  printf '%-9s %8s' "$name" "$l"
  for i in $(seq "$builds"); do
    q=$(awk -v i="$i" '$1 == i { print $2 }' "$work/times" | median)
    printf ' %8s %6s' "$q" "$(awk -v q="$q" -v l="$l" 'BEGIN { printf "%.2f", q / l }')"
  done
  echo
done
