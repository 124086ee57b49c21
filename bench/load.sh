#!/usr/bin/env bash
# Times the load of 1 MiB program files: reading, cleaning and writing the
# cleaned file. Each program begins with 'Z;', whose box ends the run at its
# first statement, so a run is start-up, load and teardown; the rows differ
# only in what the cleaning has to do. Wall-clock medians of RUNS runs after
# one warm-up.
#
#   bench/load.sh [path of a built qorvel]     (default: build/qorvel)
#   RUNS=9 bench/load.sh                       (default: 5)
#
# Benchmarks are not tests: nothing here fails on time.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
qorvel=$(realpath "${1:-$here/../build/qorvel}")
runs=${RUNS:-5}
[ -x "$qorvel" ] || { echo "load.sh: no qorvel at $qorvel" >&2; exit 1; }

work=$(mktemp -d /tmp/qorvel_load_XXXXXX)
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=none
cp "$qorvel" "$work/qorvel"
: > "$work/debug.ini"

size=1048576
# Writes 'Z;' and then the unit $2 repeated, cut at exactly $size bytes, to
# $1. (yes ends by SIGPIPE when head has enough: not a failure here.)
make_program() {
  local unit=$2
  (set +o pipefail; { printf 'Z;'; yes "$unit" | tr -d '\n' | head -c $((size - 2)); } > "$work/$1")
}
make_program plain.txt 'abcd'
make_program blank4.txt 'abc '           # a blank every 4 bytes
make_program semicolon.txt 'ab ;'        # a blank and a ';' every 4 bytes
# An indented program: lines of 8 blanks of indentation and a statement.
(set +o pipefail; { printf 'Z;\n'; yes '        x=x+1' | head -c $((size - 3)); } > "$work/indented.txt")
# Commands whose blanks stay: the pass copies them whole.
make_program commands.txt 'GT 1, 2, "a b";  '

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

printf '%-15s %10s %10s  %s\n' program seconds cleaned what
for row in "plain.txt|no blanks" "blank4.txt|a blank every 4 bytes" \
           "semicolon.txt|' ;' every 4 bytes" "indented.txt|8 blanks before each line" \
           "commands.txt|commands with blanks inside"; do
  program=${row%%|*}
  printf '%-15s %10s %10s  %s\n' "$program" "$(median_time "$program")" \
    "$(stat -c %s "$work/tmp_$program.txt")" "${row#*|}"
done
