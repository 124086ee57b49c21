#!/usr/bin/env bash
# Times programs of deeply nested blocks: a loop whose first round enters
# every one of N nested blocks and whose second skips them whole, for N from
# 25,000 to 250,000 (the stack holds 262,144 entries). A run is start-up,
# load, the two rounds and teardown; when the time grows in step with N
# (the last column stays flat), decoding is linear in the depth of nesting.
# Wall-clock medians of RUNS runs after one warm-up.
#
#   bench/nesting.sh [path of a built qorvel]     (default: build/qorvel)
#   RUNS=9 bench/nesting.sh                       (default: 5)
#
# Benchmarks are not tests: nothing here fails on time.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
qorvel=$(realpath "${1:-$here/../build/qorvel}")
runs=${RUNS:-5}
[ -x "$qorvel" ] || { echo "nesting.sh: no qorvel at $qorvel" >&2; exit 1; }

work=$(mktemp -d /tmp/qorvel_nesting_XXXXXX)
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=none
cp "$qorvel" "$work/qorvel"
: > "$work/debug.ini"

# 'k=2[k-1 k[k[...]] k]D7;' with $1 blocks 'k[' ... ']'.
make_program() {
  local depth=$1
  {
    printf 'k=2[k-1'
    head -c "$depth" /dev/zero | tr '\0' '#' | sed 's/#/k[/g'
    head -c "$depth" /dev/zero | tr '\0' ']'
    printf 'k]D7;'
  } > "$work/nest$depth.txt"
}

median_time() {
  local program=$1
  (cd "$work" && ./qorvel "$program" > /dev/null)
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s%N)
    (cd "$work" && ./qorvel "$program" > /dev/null)
    end=$(date +%s%N)
    echo "scale=4; ($end - $start) / 1000000000" | bc
  done | sort -n | awk '{ t[NR] = $1 } END { printf "%.3f", t[int((NR + 1) / 2)] }'
}

# The time of an empty program, taken off before dividing by the depth.
: > "$work/empty.txt"
base=$(median_time empty.txt)
printf '%-8s %10s %16s\n' blocks seconds 'us per block'
for depth in 25000 50000 100000 250000; do
  make_program "$depth"
  [ "$(cd "$work" && ./qorvel "nest$depth.txt")" = 7 ] || { echo "nesting.sh: wrong result" >&2; exit 1; }
  t=$(median_time "nest$depth.txt")
  printf '%-8s %10s %16s\n' "$depth" "$t" "$(awk -v t="$t" -v b="$base" -v n="$depth" \
    'BEGIN { printf "%.3f", (t - b) * 1000000 / n }')"
done
