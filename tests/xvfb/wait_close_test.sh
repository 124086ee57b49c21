#!/usr/bin/env bash
# Closes the window of a program that spends its frames in a 4-second frame
# wait, with three cells still in its data file's buffer: the run must end
# within a second, through the normal teardown, and the cells be on disk.
# Usage: wait_close_test.sh <path of qorvel> <source dir>
qorvel=$1
test_name=wait_close_test
source "$(dirname "$0")/lib/common.sh"

: > "$work/debug.ini"
mkdir "$work/dt"
printf 'a=1 a1=2 a2=-1 @:a F5; FW3; GW4000; [ GF; c=1 c]' > "$work/wait.txt"

start_display
build_close_helper
start_qorvel wait.txt
geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/ *Geometry: //p')
[ "$geometry" = "640x480" ] || fail "window is $geometry, not 640x480"
sleep 0.5   # inside the first wait
close_and_expect_exit
expected=$(printf '\x01\0\0\0\x02\0\0\0\xff\xff\xff\xff' | od -An -tx1)
got=$(od -An -tx1 "$work/dt/file5.dat")
[ "$got" = "$expected" ] || fail "data file holds '$got', not '$expected'"
echo "wait_close_test: passed"
