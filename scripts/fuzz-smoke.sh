#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (address and
# undefined-behaviour sanitizers), replays each target's seed corpus once,
# then fuzzes each target for FUZZ_SECONDS (60) seconds on one job. Any
# crash, leak, sanitizer report or timeout fails the script; the input that
# caused it is left in <build folder>/artifacts/. FUZZ_BUILD_DIR (build-fuzz)
# and FUZZ_JOBS (all cores) steer the build. Needs what scripts/setup.sh installs.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
build=${FUZZ_BUILD_DIR:-build-fuzz}

CXX=clang++-14 cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQORVEL_FUZZ=ON -DQORVEL_SDL=OFF -DBUILD_TESTING=OFF > /dev/null
cmake --build "$build" -j"${FUZZ_JOBS:-$(nproc)}" > /dev/null

mkdir -p "$build/artifacts"
failed=0
for seeds in fuzz/corpus/*/; do
  name=$(basename "$seeds")
  target="$build/fuzz/${name}_fuzzer"
  [ -x "$target" ] || { echo "fuzz-smoke: no target for fuzz/corpus/$name" >&2; failed=1; continue; }
  dict=()
  [ -f "fuzz/$name.dict" ] && dict=(-dict="fuzz/$name.dict")
  work=$(mktemp -d)
  log="$build/$name.log"
  common=(-timeout=10 -rss_limit_mb=2048 -max_len=8192 -artifact_prefix="$PWD/$build/artifacts/")
  # The targets change their current directory: every path passed is absolute.
  if "$target" "${common[@]}" -runs=0 "$PWD/$seeds" > "$log" 2>&1 &&
     "$target" "${common[@]}" "${dict[@]/#-dict=/-dict=$PWD/}" -max_total_time="$seconds" \
       "$work" "$PWD/$seeds" >> "$log" 2>&1; then
    echo "fuzz-smoke: $name: $(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -1)"
  else
    echo "fuzz-smoke: $name FAILED; the end of $log:" >&2
    tail -40 "$log" >&2
    failed=1
  fi
  rm -rf "$work"
done
exit $failed
