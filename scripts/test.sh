#!/usr/bin/env bash
# Sets up, builds and runs every test: the whole suite in a release build,
# with every end-to-end run made again by the reference build (every
# statement through the step alone) and compared; the unit tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer; the real binary under
# valgrind and under those sanitizers on the examples; and a short fuzzing
# run of each fuzz target under the sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build -j"$jobs"
cmake -S . -B build-reference -DCMAKE_BUILD_TYPE=Release -DQORVEL_REFERENCE_STEP=ON \
  -DBUILD_TESTING=OFF > /dev/null
cmake --build build-reference -j"$jobs" --target qorvel
reference=$PWD/build-reference/qorvel
(cd build && QORVEL_REFERENCE="$reference" ctest --output-on-failure -j"$jobs")

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DQORVEL_SANITIZE=ON -DQORVEL_SDL=ON > /dev/null
cmake --build build-sanitize -j"$jobs" --target unit_tests qorvel
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  build-sanitize/unit_tests --gtest_brief=1

scripts/valgrind-check.sh build/qorvel build-sanitize/qorvel

scripts/fuzz-smoke.sh
