#!/usr/bin/env bash
# Runs the built qorvel under valgrind, headless (SDL's dummy video and audio
# drivers, a debug.ini beside it), on every example program and on small
# programs that use each command and meet bad asset files. Fails on any
# invalid access, use of uninitialised memory, or definite or indirect leak;
# the libraries' own leaks are suppressed in scripts/valgrind.supp.
# Usage: scripts/valgrind-check.sh [path of qorvel, default build/qorvel]
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bin=$(realpath "${1:-build/qorvel}")
logs=$(mktemp -d /tmp/qorvel_valgrind_XXXXXX)
failed=0

# run_case NAME FOLDER PROGRAM: FOLDER's content is copied beside the binary.
run_case() {
  local name=$1 folder=$2 program=$3
  local work
  work=$(mktemp -d /tmp/qorvel_vgrun_XXXXXX)
  [ -n "$folder" ] && cp -r "$folder"/. "$work"/
  cp "$bin" "$work/qorvel"
  : > "$work/debug.ini"
  (cd "$work" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 900 \
     valgrind --error-exitcode=99 --leak-check=full --show-leak-kinds=definite,indirect \
       --errors-for-leak-kinds=definite,indirect --track-origins=yes --num-callers=40 \
       --suppressions="$root/scripts/valgrind.supp" --log-file="$logs/$name.log" \
       ./qorvel "$program" < /dev/null > "$logs/$name.out" 2>&1)
  local rc=$?
  echo "valgrind-check: $name printed: $(head -c 300 "$logs/$name.out" | tr "\n" "|")"
  if [ $rc -eq 0 ]; then
    echo "valgrind-check: $name: clean ($(grep -o 'total heap usage.*' "$logs/$name.log"))"
  else
    echo "valgrind-check: $name FAILED (exit $rc); $logs/$name.log:" >&2
    grep -v '^==[0-9]*== *$' "$logs/$name.log" | head -80 >&2
    failed=1
  fi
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
TL0; TG0,1,1; TB0; TBI-2147483648; TBS1; TBG0,0;
F1; FW10; FS-10; FR10; FC;
DDone;
PROGRAM
run_case commands "$cases" commands.txt
# A call of a subroutine not yet defined runs the program again until the
# stack is full.
printf 'x=1 x[ #1 ] #1{ D1; }' > "$cases/stack.txt"
run_case stack-over "$cases" stack.txt
run_case missing-program "" missing.txt
rm -rf "$cases"

[ $failed -eq 0 ] && rm -rf "$logs"
exit $failed
