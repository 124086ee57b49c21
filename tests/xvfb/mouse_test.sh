#!/usr/bin/env bash
# The mouse position that K reads goes on outside the window, as client
# coordinates do: negative left of and above it, past the size right of and
# below it, with or without a button held. The program writes KMX, KMY and
# KML to a data file every frame. (fullscreen_test.sh reads the mouse in full
# screen, through the fitted picture.)
# Usage: mouse_test.sh <path of qorvel> <source dir>
qorvel=$1
test_name=mouse_test
source "$(dirname "$0")/lib/common.sh"

mkdir "$work/dt"
cat > "$work/mouse.txt" <<'PROGRAM'
GW10;
[ k0=KMX; k1=KMY; k2=KML; F0; @:k FW3; FC; GF; a=1 a]
PROGRAM
# at <root x> <root y> <expected "x y button">: moves the pointer to that
# point of the screen and waits up to 2 s for the program to read it.
at() { expect_pointer_reads "$@"; }

start_display
build_close_helper

# A window of 640 x 480, centred: its client area starts at (192,144).
: > "$work/debug.ini"
start_qorvel mouse.txt
geometry=$(window_geometry "$window")
[ "$geometry" = "640x480+192+144" ] || fail "the window is $geometry"
at 315 189 "123 45 0"     # inside
at 100 50 "-92 -94 0"     # left of and above the window
at 900 700 "708 556 0"    # right of and below it
at 191 143 "-1 -1 0"      # the pixel diagonally before the corner
at 500 400 "308 256 0"
xdotool mousedown 1
at 1000 10 "808 -134 1"   # dragged out of the window
at 10 760 "-182 616 1"
xdotool mouseup 1
at 10 760 "-182 616 0"    # released out there
close_and_expect_exit
[ ! -s "$work/stdout.txt" ] || fail "qorvel printed: $(cat "$work/stdout.txt")"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
