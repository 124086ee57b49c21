#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (address and
# undefined-behaviour sanitizers), replays each target's seed corpus once,
# then fuzzes each target for its share of the time, two targets at a time.
# The shares follow where coverage still grows after a minute: the program
# targets (the fake's, the SDL backend's, the engine's and the expression
# compiler's) get FUZZ_SECONDS (60) each, start-up and paths half of it, and
# the text table and text conversion, which find nothing new after their
# first seconds, a sixth. Any crash, leak, sanitizer report, broken check or
# timeout fails the script; the input that caused it is left in
# <build folder>/artifacts/. FUZZ_BUILD_DIR (build-fuzz) and FUZZ_JOBS (all
# cores) steer the build. Needs what scripts/setup.sh installs.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
build=${FUZZ_BUILD_DIR:-build-fuzz}
root=$PWD

CXX=clang++-14 cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQORVEL_FUZZ=ON -DQORVEL_SDL=OFF -DBUILD_TESTING=OFF > /dev/null
cmake --build "$build" -j"${FUZZ_JOBS:-$(nproc)}" > /dev/null

# share NAME: the seconds that target fuzzes for.
share() {
  case $1 in
    startup) echo $((seconds / 2)) ;;
    text_table | sjis) echo $(((seconds + 5) / 6)) ;;
    *) echo "$seconds" ;;
  esac
}

# The targets whose inputs are programs share the program seeds and tokens.
extra_seeds() {
  case $1 in
    sdl | engine) echo "$root/fuzz/corpus/program" ;;
  esac
}
dictionary() {
  if [ -f "fuzz/$1.dict" ]; then
    echo "$root/fuzz/$1.dict"
  else
    case $1 in
      sdl | engine) echo "$root/fuzz/program.dict" ;;
    esac
  fi
}

# run_target NAME: replays, then fuzzes; its log is <build>/NAME.log and its
# result <build>/NAME.result (the summary line, or FAILED).
run_target() {
  local name=$1
  local target="$root/$build/fuzz/${name}_fuzzer"
  local log="$root/$build/$name.log" result="$root/$build/$name.result"
  local work seeds dict
  work=$(mktemp -d)
  seeds=("$root/fuzz/corpus/$name")
  for extra in $(extra_seeds "$name"); do seeds+=("$extra"); done
  dict=$(dictionary "$name")
  # A run stops itself after 4 seconds (fuzz_support.h); the fuzzer may run
  # an input twice when it looks for a leak.
  local common=(-timeout=20 -rss_limit_mb=2048 -max_len=8192
                -artifact_prefix="$root/$build/artifacts/")
  [ -n "$dict" ] && common+=(-dict="$dict")
  # The targets change their current directory: every path passed is absolute.
  if "$target" "${common[@]}" -runs=0 "${seeds[@]}" > "$log" 2>&1 &&
     "$target" "${common[@]}" -max_total_time="$(share "$name")" "$work" "${seeds[@]}" \
       >> "$log" 2>&1; then
    echo "$(share "$name") s, $(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -1)" > "$result"
  else
    echo FAILED > "$result"
  fi
  rm -rf "$work"
}

mkdir -p "$build/artifacts"
rm -f "$build"/*.result
failed=0
names=()
for seeds in fuzz/corpus/*/; do
  name=$(basename "$seeds")
  if [ ! -x "$build/fuzz/${name}_fuzzer" ]; then
    echo "fuzz-smoke: no target for fuzz/corpus/$name" >&2
    failed=1
    continue
  fi
  names+=("$name")
done
for target in "$build"/fuzz/*_fuzzer; do
  name=$(basename "$target" _fuzzer)
  [ -d "fuzz/corpus/$name" ] || { echo "fuzz-smoke: no seeds for $name" >&2; failed=1; }
done

# Two targets at a time: each is one process, and the machine is shared.
running=0
for name in "${names[@]}"; do
  if [ $running -ge 2 ]; then
    wait -n || true
    running=$((running - 1))
  fi
  run_target "$name" &
  running=$((running + 1))
done
wait

for name in "${names[@]}"; do
  result=$(cat "$build/$name.result" 2>/dev/null || echo FAILED)
  if [ "$result" = FAILED ]; then
    echo "fuzz-smoke: $name FAILED; the end of $build/$name.log:" >&2
    tail -40 "$build/$name.log" >&2
    failed=1
  else
    echo "fuzz-smoke: $name: $result"
  fi
done
exit $failed
