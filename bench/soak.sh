#!/usr/bin/env bash
# Soaks the real qorvel: runs bench/programs/soak.txt headless (SDL's dummy
# video and audio drivers, the software renderer) for a while, samples its
# resident memory every few seconds, then stops it with SIGTERM, which must
# end the run normally. Prints the samples and the growth after a warm-up.
#
#   bench/soak.sh [path of a built qorvel] [seconds] [interval]
#                                   (defaults: build/qorvel, 300, 5)
#
# A benchmark, not a test: it fails only when the run itself does (a crash,
# an early end, an unclean end), never on the numbers. Judge the growth: a
# few hundred kilobytes after the warm-up is noise; a steady climb is a leak.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
qorvel=$(realpath "${1:-$here/../build/qorvel}")
seconds=${2:-300}
interval=${3:-5}
warmup=$(( seconds / 10 > interval ? seconds / 10 : interval ))
[ -x "$qorvel" ] || { echo "soak.sh: no qorvel at $qorvel" >&2; exit 1; }
for tool in convert sox lame od; do
  command -v "$tool" > /dev/null || { echo "soak.sh: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d /tmp/qorvel_soak_XXXXXX)
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill -KILL "$pid" 2> /dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# The folder as a user would have it: images 0..19, sounds 0 and 1, music 0,
# text table 0 and the program.
mkdir -p "$work/dt"
cp "$qorvel" "$work/qorvel"
: > "$work/debug.ini"
cp "$here/programs/soak.txt" "$work/"
cp "$here/programs/t0.dat" "$work/dt/"
convert -size 32x32 xc:'#3080c0' -fill white -draw 'circle 16,16 16,4' "$work/dt/G0.png"
for n in $(seq 1 19); do cp "$work/dt/G0.png" "$work/dt/G$n.png"; done
sox -n -r 22050 -c 1 "$work/dt/S0.ogg" synth 0.05 sine 440 2> /dev/null
sox -n -r 22050 -c 1 "$work/dt/S1.ogg" synth 0.5 sine 660 2> /dev/null
sox -n -r 44100 -c 2 "$work/music.wav" synth 3 sine 330 2> /dev/null
lame --quiet "$work/music.wav" "$work/dt/M0.mp3"

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software
# Under a limit of address space: a leak ends in a failed allocation here,
# not in the machine's memory.
(cd "$work" && exec prlimit --as=4000000000 ./qorvel soak.txt > "$work/stdout.txt" 2> "$work/stderr.txt") &
pid=$!

rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2> /dev/null; }

printf '%8s %10s\n' seconds rss_kB
start=$(date +%s)
samples="$work/samples.txt"
: > "$samples"
while :; do
  sleep "$interval"
  now=$(( $(date +%s) - start ))
  rss=$(rss_kb)
  [ -n "$rss" ] || { echo "soak.sh: qorvel ended early: $(cat "$work/stderr.txt")" >&2; exit 1; }
  printf '%8d %10d\n' "$now" "$rss"
  echo "$now $rss" >> "$samples"
  [ "$now" -ge "$seconds" ] && break
done

kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || { echo "soak.sh: qorvel ended with status $status after SIGTERM" >&2; exit 1; }
[ ! -s "$work/stdout.txt" ] || { echo "soak.sh: boxes: $(head -c 500 "$work/stdout.txt")" >&2; exit 1; }

# The last frame number in the data file, whose cells the normal end put on
# disk: each frame writes 26 cells, the first of them the frame number. (A
# stop right after the file was opened anew leaves it empty: no count then.)
size=$(stat -c %s "$work/dt/file0.dat")
frames=0
if [ "$size" -ge 104 ]; then
  frames=$(od -An -t d4 -j $(( size - 104 )) -N 4 "$work/dt/file0.dat" | tr -d ' ')
fi

awk -v warmup="$warmup" -v frames="$frames" '
  $1 >= warmup { n++; sx += $1; sy += $2; sxx += $1 * $1; sxy += $1 * $2
                 if (n == 1) first = $2; last = $2; if ($2 > max) max = $2 }
  END {
    slope = n > 1 ? (n * sxy - sx * sy) / (n * sxx - sx * sx) : 0
    printf "\nframes %d (%.0f per second)\n", frames, frames / $1
    printf "after the %d s warm-up: first %d kB, last %d kB, peak %d kB\n", warmup, first, last, max
    printf "growth %+d kB, trend %+.1f kB per minute\n", last - first, slope * 60
  }' "$samples"
