#!/usr/bin/env bash
# Times the preload of 300 images of 640 x 480 (PNG, as a game's pictures
# are: a few kinds of picture, each saved under many numbers) and the two
# changes of the screen size that follow it, for each qorvel given, in turns
# so that other work on the machine weighs on all alike. A draw waits for its
# image, so every program draws each image once after the preload: the
# "preload" row is start-up, preload and those 300 draws; the "+ 2 GS" row
# does the same, then GS800,600 and GS640,480, each followed by the 300
# draws again. Wall-clock medians of RUNS runs after one warm-up, and the
# largest resident memory of those runs.
#
#   bench/preload.sh [qorvel ...]      (default: build/qorvel)
#   RUNS=9 bench/preload.sh main/build/qorvel build/qorvel
#
# Needs ImageMagick's convert and GNU time (/usr/bin/time). Benchmarks are
# not tests: nothing here fails on time.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
runs=${RUNS:-5}
binaries=("$@")
[ ${#binaries[@]} -eq 0 ] && binaries=("$here/../build/qorvel")
for tool in convert /usr/bin/time; do
  command -v "$tool" > /dev/null || { echo "preload.sh: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d /tmp/qorvel_preload_XXXXXX)
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

# Six kinds of picture: smooth fields, noise over a gradient, shapes on a
# plain ground; each saved as an 8-bit PNG under 50 numbers.
mkdir -p "$work/kinds"
convert -size 640x480 -seed 1 plasma:red-blue -depth 8 "$work/kinds/0.png"
convert -size 640x480 -seed 2 plasma:green-yellow -depth 8 "$work/kinds/1.png"
convert -size 640x480 gradient:navy-orange -seed 3 -attenuate 0.4 +noise Gaussian -depth 8 \
  "$work/kinds/2.png"
convert -size 640x480 xc:black -fill tomato -draw 'circle 320,240 320,40' \
  -fill khaki -draw 'rectangle 40,40 200,440' -depth 8 "$work/kinds/3.png"
convert -size 640x480 -seed 4 xc:gray50 +noise Random -blur 0x3 -depth 8 "$work/kinds/4.png"
convert -size 640x480 -seed 5 plasma:fractal -blur 0x1 -alpha set -channel A \
  -evaluate set 80% +channel -depth 8 "$work/kinds/5.png"

# make_folder NAME BINARY: a folder holding a copy of BINARY, an empty
# debug.ini, the programs and the 300 images.
make_folder() {
  local dir=$work/$1
  mkdir -p "$dir/dt"
  cp "$2" "$dir/qorvel"
  : > "$dir/debug.ini"
  for n in $(seq 0 299); do cp "$work/kinds/$((n % 6)).png" "$dir/dt/G$n.png"; done
  local draw_all='i=0 [ Gi,0,0; i+1 c=i c<300 c]'
  printf '%s\n' "$draw_all" > "$dir/preload.txt"
  printf '%s GS800,600; %s GS640,480; %s\n' "$draw_all" "$draw_all" "$draw_all" > "$dir/gs.txt"
}
for i in "${!binaries[@]}"; do
  [ -x "${binaries[$i]}" ] || { echo "preload.sh: no qorvel at ${binaries[$i]}" >&2; exit 1; }
  make_folder "q$i" "$(realpath "${binaries[$i]}")"
done
sync

# Appends "seconds kilobytes" of one run of PROGRAM in folder q$1 to q$1.PROGRAM.
time_once() {
  local dir=$work/q$1 program=$2
  (cd "$dir" && /usr/bin/time -f '%e %M' -o "$dir/time.txt" ./qorvel "$program" > /dev/null)
  cat "$dir/time.txt" >> "$work/q$1.$program"
}

# The median seconds and the largest kilobytes of the runs in FILE.
summary() {
  local seconds kb
  seconds=$(cut -d' ' -f1 "$1" | sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }')
  kb=$(cut -d' ' -f2 "$1" | sort -n | tail -1)
  printf '%8.2f s %7d MB' "$seconds" $((kb / 1024))
}

for program in preload.txt gs.txt; do
  for i in "${!binaries[@]}"; do
    (cd "$work/q$i" && ./qorvel "$program" > /dev/null)  # warm-up
    : > "$work/q$i.$program"
  done
  for _ in $(seq "$runs"); do
    for i in "${!binaries[@]}"; do time_once "$i" "$program"; done
  done
done

printf '%-40s %20s %20s\n' qorvel preload '+ 2 GS'
for i in "${!binaries[@]}"; do
  printf '%-40s %20s %20s\n' "${binaries[$i]}" "$(summary "$work/q$i.preload.txt")" \
    "$(summary "$work/q$i.gs.txt")"
done
