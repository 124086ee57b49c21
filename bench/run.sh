#!/usr/bin/env bash
# Runs the benchmark programs headless and prints a table: each language
# program against its Lua 5.4 twin, the time from process start to end of an
# empty program, and the frames per second of a full frame on the software
# renderer. Timings are wall-clock medians of RUNS runs after one warm-up;
# each program and its Lua twin are timed in turns.
#
#   bench/run.sh [path of a built qorvel]     (default: build/qorvel)
#   RUNS=9 bench/run.sh                       (default: 5)
#
# Benchmarks are not tests: nothing here fails on time.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
qorvel=$(realpath "${1:-$here/../build/qorvel}")
runs=${RUNS:-5}
lua=${LUA:-lua5.4}

for tool in "$lua" convert sox; do
  command -v "$tool" > /dev/null || { echo "run.sh: $tool is missing" >&2; exit 1; }
done
[ -x "$qorvel" ] || { echo "run.sh: no qorvel at $qorvel" >&2; exit 1; }

work=$(mktemp -d /tmp/qorvel_bench_XXXXXX)
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

# A folder as a user would have it: a copy of qorvel, an empty debug.ini (no
# start-up question), the programs, and dt/t0.dat for the text table.
make_folder() {
  mkdir -p "$1/dt"
  cp "$qorvel" "$1/qorvel"
  : > "$1/debug.ini"
  cp "$here"/programs/*.txt "$here"/programs/*.lua "$1/"
  cp "$here/programs/t0.dat" "$1/dt/"
}
make_folder "$work/plain"
mkdir -p "$work/empty"
cp "$qorvel" "$work/empty/qorvel"
: > "$work/empty/debug.ini"
: > "$work/empty/empty.txt"

# The same with all 1,000 images and 1,000 sounds: one tiny PNG and one short
# OGG, copied under every number.
make_folder "$work/assets"
: > "$work/assets/empty.txt"
convert -size 32x32 xc:'#3080c0' -fill white -draw 'circle 16,16 16,4' "$work/G.png"
sox -n -r 22050 -c 1 "$work/S.ogg" synth 0.05 sine 440 2> /dev/null
for n in $(seq 0 999); do
  cp "$work/G.png" "$work/assets/dt/G$n.png"
  cp "$work/S.ogg" "$work/assets/dt/S$n.ogg"
done
# The 2,000 new files go to the disk now, not while the programs are timed.
sync

# Seconds taken by one run of the command, in the folder $1.
time_once() {
  local dir=$1
  shift
  local start end
  start=$(date +%s%N)
  (cd "$dir" && "$@" > /dev/null)
  end=$(date +%s%N)
  echo "scale=4; ($end - $start) / 1000000000" | bc
}

# Median seconds of $runs runs after one warm-up.
median_time() {
  local dir=$1
  shift
  (cd "$dir" && "$@" > /dev/null)
  for _ in $(seq "$runs"); do time_once "$dir" "$@"; done |
    sort -n | awk '{ t[NR] = $1 } END { printf "%.3f", t[int((NR + 1) / 2)] }'
}

# Median seconds of qorvel's run of $2.txt and of Lua's run of $2.lua, in the
# folder $1, timed in turns (qorvel, Lua, qorvel, ...) after one warm-up of
# each: other work on a shared machine then weighs on both alike.
paired_medians() {
  local dir=$1 name=$2
  (cd "$dir" && ./qorvel "$name.txt" > /dev/null && "$lua" "$name.lua" > /dev/null)
  for _ in $(seq "$runs"); do
    echo "q $(time_once "$dir" ./qorvel "$name.txt")"
    echo "l $(time_once "$dir" "$lua" "$name.lua")"
  done | awk '{ t[$1] = t[$1] " " $2 } END { print t["q"]; print t["l"] }' |
    while read -r line; do
      tr ' ' '\n' <<< "$line" | sort -n | awk 'NF { t[++n] = $1 } END { printf "%.3f ", t[int((n + 1) / 2)] }'
    done
}

# name, statements that qorvel runs (counted from the program text: the
# statements before the loops, then per round times the rounds), what it does.
pairs=(
  "count 400000004 100M rounds of i+1 and a comparison"
  "nested 120006006 1,000 x 10,000 rounds of * / % + - <"
  "sub 80000005 10M subroutine calls"
  "walk 120138208 600 memory-pointer walks over 20,000 cells"
  "sieve 186889204 1,200 sieves of the primes below 8,000 over indexed cells"
  "fib 60019686 40 x fib(24) by recursive calls with early returns"
  "calc 35000004 5M CC expressions of 11 tokens"
  "particle 14014008 1,000 particles x 1,000 frames: 10M CC expressions"
  "text 2700005 300,000 rounds of TB, TBI and TBS"
  "sprite 12044615 200 sprites x 3,000 frames: 8 CC, 2 CH and a G each"
  "life 21393382 1,000 generations of life on 40 x 40 cells through @(k and CC"
)

printf '%-7s %10s %10s %8s %14s  %-6s %s\n' program qorvel_s lua_s ratio statements/s output work
for row in "${pairs[@]}"; do
  read -r name statements what <<< "$row"
  q_out=$(cd "$work/plain" && ./qorvel "$name.txt")
  l_out=$(cd "$work/plain" && "$lua" "$name.lua")
  same=$([ "$q_out" = "$l_out" ] && echo same || echo DIFFER)
  read -r q l <<< "$(paired_medians "$work/plain" "$name")"
  ratio=$(awk -v q="$q" -v l="$l" 'BEGIN { printf "%.2f", q / l }')
  rate=$(awk -v n="$statements" -v q="$q" 'BEGIN { printf "%.0f", n / q }')
  printf '%-7s %10s %10s %8s %14s  %-6s %s\n' "$name" "$q" "$l" "$ratio" "$rate" "$same" "$what"
done

# Seconds from the start of the process to the first statement: the program
# 'Dx;' shows a box as its first statement, and headless boxes arrive on
# standard output at once. Median of $runs runs after one warm-up.
first_statement_time() {
  local dir=$1
  printf 'Dx;' > "$dir/first.txt"
  for i in $(seq 0 "$runs"); do
    local start end
    start=$(date +%s%N)
    end=$(cd "$dir" && ./qorvel first.txt | { read -r _; date +%s%N; cat > /dev/null; })
    [ "$i" -gt 0 ] && echo "scale=4; ($end - $start) / 1000000000" | bc
  done | sort -n | awk '{ t[NR] = $1 } END { printf "%.3f", t[int((NR + 1) / 2)] }'
}

echo
printf '%-52s %8s %8s\n' 'start-up' 'none' '1000+1000'
printf '%-52s %8s %8s\n' 'process start to first statement (s)' \
  "$(first_statement_time "$work/empty")" "$(first_statement_time "$work/assets")"
printf '%-52s %8s %8s\n' 'empty program, process start to end (s)' \
  "$(median_time "$work/empty" ./qorvel empty.txt)" "$(median_time "$work/assets" ./qorvel empty.txt)"
# The dummy audio driver's close waits for its mixing thread to wake; without
# an audio device (a driver name that does not exist) that wait is gone.
printf '%-52s %8s %8s\n' 'empty program, start to end, no audio device (s)' \
  "$(SDL_AUDIODRIVER=none median_time "$work/empty" ./qorvel empty.txt)" \
  "$(SDL_AUDIODRIVER=none median_time "$work/assets" ./qorvel empty.txt)"

# Frames: the same program with 60 and with 1,260 frames; the difference is
# the time of 1,200 frames, free of start-up and teardown.
export SDL_RENDER_DRIVER=software
sed 's/FRAMES/60/' "$work/assets/frame.txt" > "$work/assets/frame60.txt"
sed 's/FRAMES/1260/' "$work/assets/frame.txt" > "$work/assets/frame1260.txt"
short=$(median_time "$work/assets" ./qorvel frame60.txt)
long=$(median_time "$work/assets" ./qorvel frame1260.txt)
echo
printf 'frames per second (fill, 2,000 boxes, 200 images, 200 texts, flip; software renderer): %s\n' \
  "$(awk -v a="$short" -v b="$long" 'BEGIN { printf "%.0f", 1200 / (b - a) }')"

# Frames of 200 texts that change every frame, each one new to the text
# cache: the first 20 frames of a run, while the cache fills, and 500 frames
# once it is full (after 4,096 other texts and 100 frames). Each is the
# difference between two frame counts of the same program, per frame, in the
# folder without assets: the 20 frames of the first take less time than the
# preloading of 2,000 assets varies by.
text_frame_ms() {
  local prefill=$1 from=$2 to=$3
  sed "s/PREFILL/$prefill/; s/FRAMES/$from/" "$work/plain/texts.txt" > "$work/plain/texts_a.txt"
  sed "s/PREFILL/$prefill/; s/FRAMES/$to/" "$work/plain/texts.txt" > "$work/plain/texts_b.txt"
  local a b
  a=$(median_time "$work/plain" ./qorvel texts_a.txt)
  b=$(median_time "$work/plain" ./qorvel texts_b.txt)
  awk -v a="$a" -v b="$b" -v n="$((to - from))" 'BEGIN { printf "%.2f", (b - a) * 1000 / n }'
}
printf 'ms per frame of 200 changing texts (software renderer): empty cache %s, full cache %s\n' \
  "$(text_frame_ms 0 0 20)" "$(text_frame_ms 4096 100 600)"
