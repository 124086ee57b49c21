#!/usr/bin/env bash
# No process that shows a box outlives qorvel, however it ends: SIGKILL while
# a program's box is up, and SIGINT while the start-up question is up (the
# signal's default action then ends qorvel: nothing has been written yet).
# Within a second no box window and no such process is left.
# Usage: box_kill_test.sh <path of qorvel> <source dir>
qorvel=$1
test_name=box_kill_test
source "$(dirname "$0")/lib/common.sh"

printf 'D"up"; [ c=1 c]' > "$work/box.txt"

has_box_process() { [ -n "$(qorvel_children)" ]; }

# Ends qorvel with signal $1 while its box captioned $2 is up, and expects
# the status $3, and the box and its process gone within a second.
kill_during_box() {
  local signal=$1 caption=$2 expected=$3 children
  wait_for_box "$caption"
  wait_until "the box's process" has_box_process
  children=$(qorvel_children)
  kill -s "$signal" "$qorvel_pid"
  expect_end_within_a_second "SIG$signal"
  [ "$status" -eq "$expected" ] || fail "qorvel's status after SIG$signal is $status, not $expected"
  [ ! -s "$work/stdout.txt" ] || fail "the shown box was printed too: $(cat "$work/stdout.txt")"
  for _ in $(seq 20); do
    have_ended $children && [ -z "$(box_windows "$caption")" ] && return 0
    sleep 0.05
  done
  have_ended $children || fail "the box's process $children outlived qorvel after SIG$signal"
  fail "the box '$caption' stays after SIG$signal"
}

start_display
: > "$work/debug.ini"
launch_qorvel box.txt
wait_for_window 640x480
kill_during_box KILL "Qorvel Language" $((128 + 9))

rm "$work/debug.ini"
launch_qorvel box.txt
kill_during_box INT "Qorvel(Tolvane) Language" $((128 + 2))
[ -z "$(program_windows)" ] || fail "a program window opened"
echo "box_kill_test: passed"
