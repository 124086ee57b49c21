#!/usr/bin/env bash
# Runs the built qorvel under valgrind, headless (SDL's dummy video and audio
# drivers, a debug.ini beside it), on every example program and on small
# programs that use each command and meet bad asset files. Fails on any
# invalid access, use of uninitialised memory, or definite or indirect leak;
# the libraries' own leaks are suppressed in scripts/valgrind.supp.
# Given a second qorvel, built with AddressSanitizer, it runs every case again
# under that one (the libraries' leaks suppressed in scripts/lsan.supp) and
# fails on any sanitizer report or on output that differs from valgrind's run.
# Usage: scripts/valgrind-check.sh [qorvel, default build/qorvel] [sanitized qorvel]
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bin=$(realpath "${1:-build/qorvel}")
asan_bin=""
[ -n "${2:-}" ] && asan_bin=$(realpath "$2")
logs=$(mktemp -d /tmp/qorvel_valgrind_XXXXXX)
failed=0

# run_in WORK PROGRAM OUT COMMAND...: runs WORK/qorvel headless in WORK
# under COMMAND, all it prints into OUT; returns its exit code.
run_in() {
  local work=$1 program=$2 out=$3
  shift 3
  (cd "$work" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 900 \
     "$@" ./qorvel "$program" < /dev/null > "$out" 2>&1)
}

# fresh_work FOLDER BINARY: a new folder holding FOLDER's content, BINARY as
# qorvel and an empty debug.ini; prints its path.
fresh_work() {
  local work
  work=$(mktemp -d /tmp/qorvel_vgrun_XXXXXX)
  [ -n "$1" ] && cp -r "$1"/. "$work"/
  cp "$2" "$work/qorvel"
  : > "$work/debug.ini"
  echo "$work"
}

# check_file WORK FILE BYTES NAME: FILE in WORK must hold BYTES bytes.
check_file() {
  [ -z "$2" ] && return 0
  local size
  size=$(stat -c %s "$1/$2" 2>/dev/null || echo missing)
  if [ "$size" != "$3" ]; then
    echo "valgrind-check: $4: $2 holds $size bytes, not $3" >&2
    failed=1
  fi
}

# run_case NAME FOLDER PROGRAM [FILE BYTES]: FOLDER's content is copied beside
# the binary; FILE, when named, must hold BYTES bytes after the run.
run_case() {
  local name=$1 folder=$2 program=$3 file=${4:-} bytes=${5:-}
  local work rc
  work=$(fresh_work "$folder" "$bin")
  run_in "$work" "$program" "$logs/$name.out" \
    valgrind --error-exitcode=99 --leak-check=full --show-leak-kinds=definite,indirect \
      --errors-for-leak-kinds=definite,indirect --track-origins=yes --num-callers=40 \
      --suppressions="$root/scripts/valgrind.supp" --log-file="$logs/$name.log"
  rc=$?
  echo "valgrind-check: $name printed: $(head -c 300 "$logs/$name.out" | tr "\n" "|")"
  if [ $rc -eq 0 ]; then
    echo "valgrind-check: $name: clean ($(grep -o 'total heap usage.*' "$logs/$name.log"))"
  else
    echo "valgrind-check: $name FAILED (exit $rc); $logs/$name.log:" >&2
    grep -v '^==[0-9]*== *$' "$logs/$name.log" | head -80 >&2
    failed=1
  fi
  check_file "$work" "$file" "$bytes" "$name"
  rm -rf "$work"
  [ -z "$asan_bin" ] && return

  work=$(fresh_work "$folder" "$asan_bin")
  run_in "$work" "$program" "$logs/$name.asan.out" \
    env ASAN_OPTIONS=detect_leaks=1:halt_on_error=1 \
      LSAN_OPTIONS=suppressions="$root/scripts/lsan.supp":print_suppressions=0 \
      UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  rc=$?
  if [ $rc -ne 0 ] || ! cmp -s "$logs/$name.out" "$logs/$name.asan.out"; then
    echo "valgrind-check: $name FAILED under the sanitizers (exit $rc); it printed:" >&2
    head -80 "$logs/$name.asan.out" >&2
    failed=1
  else
    echo "valgrind-check: $name: clean under the sanitizers"
  fi
  check_file "$work" "$file" "$bytes" "$name (sanitized)"
  rm -rf "$work"
}

shopt -s nullglob
for program in examples/*.txt; do
  run_case "example-$(basename "$program" .txt)" examples "$(basename "$program")"
done
for example in examples/*/; do
  for program in "$example"*.txt; do
    run_case "example-$(basename "$example")-$(basename "$program" .txt)" "$example" \
      "$(basename "$program")"
  done
done

# Small programs over every command, with bad assets beside them.
cases=$(mktemp -d /tmp/qorvel_vgcases_XXXXXX)
mkdir -p "$cases/dt"
printf '\x89PNG\r\n\x1a\n\0\0\0\rIHDR' > "$cases/dt/G0.png"
cp examples/catch/dt/G0.png "$cases/dt/G1.png" 2>/dev/null
printf 'OggS%0200d' 0 > "$cases/dt/S0.ogg"
cp examples/catch/dt/S0.ogg "$cases/dt/S1.ogg" 2>/dev/null
printf 'ID3\4%0100d' 0 > "$cases/dt/M0.mp3"
cp examples/catch/dt/M0.mp3 "$cases/dt/M1.mp3" 2>/dev/null
printf 'line $ one\r\nline two\\nbroken\n\x82\xa0$' > "$cases/dt/t0.dat"
cat > "$cases/commands.txt" <<'PROGRAM'
x=10 y=20 x1=30 y1=40 r=255 g=128 b=0
GS800,600; GC; GB; GP; GA1,128; G0; G1; G2; GA0,0; GM2; GT5,5,"text\nline"; GW1; GF;
S0; S1; SL1; SS1; SM0; SM1; SM-1;
a=CC(1+2)*3-4/2%5<=9&&1||0; CH1,1,0,0,5,5; CL0,0,10,10,3; CR; C_S157; C_Q200;
k=KU; k=KL; k=KM;
TL0; TG0,0,0; TB0; TBI-2147483648; TBS1; TBG0,0;
F1; FW10; FS-10; FR10; FC;
DDone;
PROGRAM
run_case commands "$cases" commands.txt dt/file1.dat 40
# A data file still open at the end reaches the disk when the process exits.
printf 'F2; FW2; DWritten;' > "$cases/open-file.txt"
run_case open-data-file "$cases" open-file.txt dt/file2.dat 8
# A call of a subroutine not yet defined runs the program again until the
# stack is full.
printf 'x=1 x[ #1 ] #1{ D1; }' > "$cases/stack.txt"
run_case stack-over "$cases" stack.txt
run_case missing-program "" missing.txt
rm -rf "$cases"

[ $failed -eq 0 ] && rm -rf "$logs"
exit $failed
