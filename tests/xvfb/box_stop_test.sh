#!/usr/bin/env bash
# A stop signal while a real box is up: the program has three cells in its
# data file's buffer and shows box after box (D in a loop). SIGINT, and again
# SIGTERM, during the first box must end the process within a second with
# status 0, through the normal teardown (the cells on disk); the box and the
# process that showed it go with it, and no further box is ever mapped.
# Usage: box_stop_test.sh <path of qorvel> <source dir>
qorvel=$1
test_name=box_stop_test
source "$(dirname "$0")/lib/common.sh"

: > "$work/debug.ini"
mkdir "$work/dt"
printf 'a=1 a1=2 a2=-1 @:a F5; FW3; i=0 [ Di; i+1 c=1 c]' > "$work/boxes.txt"
expected_cells=$(printf '\x01\0\0\0\x02\0\0\0\xff\xff\xff\xff' | od -An -tx1)

start_display
start_map_watch
for signal in INT TERM; do
  rm -f "$work/dt/file5.dat"
  launch_qorvel boxes.txt
  wait_for_window 640x480
  wait_for_box "Qorvel Language"
  owner=$(xprop -id "$box" WM_TRANSIENT_FOR 2> /dev/null | sed -n 's/.*window id # //p')
  [ "$((owner))" -eq "$((window))" ] || fail "the box $box belongs to '$owner', not to the window $window"
  wait_until "the box mapped" grep -qx "$box" "$work/maps.txt"
  children=$(qorvel_children)
  [ -n "$children" ] || fail "no process shows the box"
  maps_before=$(mapped_windows | wc -l)

  kill -s "$signal" "$qorvel_pid"
  expect_end_within_a_second "SIG$signal"
  [ "$status" -eq 0 ] || fail "qorvel exited with $status after SIG$signal: $(cat "$work/stderr.txt")"
  have_ended $children || fail "the box's process $children outlived qorvel after SIG$signal"
  [ -z "$(box_windows "Qorvel Language")" ] || fail "a box stays after SIG$signal"
  got=$(od -An -tx1 "$work/dt/file5.dat" 2> /dev/null)
  [ "$got" = "$expected_cells" ] || fail "after SIG$signal the data file holds '$got', not '$expected_cells'"
  [ ! -s "$work/stdout.txt" ] || fail "boxes were printed after SIG$signal: $(head -c 200 "$work/stdout.txt")"
  sleep 0.5  # time for a late map to reach the watcher
  late=$(mapped_windows "$maps_before")
  [ -z "$late" ] || fail "windows were mapped after SIG$signal:" $late
done
echo "box_stop_test: passed"
