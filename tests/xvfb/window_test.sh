#!/usr/bin/env bash
# Runs qorvel in a real window under Xvfb: a window captioned
# "Qorvel(Tolvane) Language" of 640 x 480 must appear, and closing it the way
# a window manager does must end the process with status 0 within a second,
# having printed nothing (boxes are real with a display). The window that
# appears is the only one shown: another on the way would flash on a desktop,
# and a tool waiting for the window could take it and lose it.
# Usage: bash window_test.sh <path of qorvel> <source dir>
qorvel="$1"
test_name=window_test
source "$(dirname "$0")/lib/common.sh"

: > "$work/debug.ini"
printf '[a=1 a]' > "$work/loop.txt"   # a block that loops for ever
start_display
build_close_helper

start_map_watch

start_qorvel loop.txt
geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/ *Geometry: //p')
[ "$geometry" = "640x480" ] || fail "window is $geometry, not 640x480"
close_and_expect_exit
for _ in $(seq 50); do grep -qx "$window" "$work/maps.txt" && break; sleep 0.1; done
stop_map_watch
mapped=$(mapped_windows | sort -u)
[ "$mapped" = "$window" ] || fail "the windows shown were" $mapped "where only $window should be"
[ ! -s "$work/stdout.txt" ] || fail "qorvel printed to standard output with a display: $(cat "$work/stdout.txt")"
echo "window_test: passed"
