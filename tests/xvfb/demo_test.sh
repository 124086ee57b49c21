#!/usr/bin/env bash
# Plays the catch game under Xvfb as the README starts it: the interpreter
# beside the game, run from the game's folder, the start-up question answered
# "No". The arrow keys must move the basket, the game must draw its stars and
# its score line, five misses must end the game and write the high score to
# its data file, and closing the window must end the process with status 0.
# Usage: demo_test.sh <path of qorvel> <source dir>
qorvel=$1
source_dir=$2
test_name=demo_test
source "$(dirname "$0")/lib/common.sh"

game="$work/catch"
cp -r "$source_dir/examples/catch" "$game"
rm -f "$game/debug.ini" "$game"/dt/file*.dat "$game"/tmp_*.txt
cp "$qorvel" "$game/qorvel"

start_display
build_close_helper
(cd "$game" && exec ./qorvel catch.txt > "$work/stdout.txt" 2> "$work/stderr.txt") &
qorvel_pid=$!

# The question comes first, in a box of the same caption; Escape answers No.
box=""
for _ in $(seq 100); do
  box=$(caption_windows | cut -d' ' -f1 | head -1)
  [ -n "$box" ] && break
  kill -0 "$qorvel_pid" 2> /dev/null || fail "the game ended before its question: $(cat "$work/stderr.txt")"
  sleep 0.1
done
[ -n "$box" ] || fail "no start-up question"
sleep 0.5
xdotool windowfocus "$box" 2> /dev/null
xdotool key Escape

window=""
for _ in $(seq 100); do
  window=$(caption_windows | sed -n 's/ 640x480$//p' | head -1)
  [ -n "$window" ] && break
  kill -0 "$qorvel_pid" 2> /dev/null || fail "the game ended before its window appeared: $(cat "$work/stderr.txt")"
  sleep 0.1
done
[ -n "$window" ] || fail "no 640 x 480 game window"
xdotool windowfocus "$window" 2> /dev/null
sleep 0.5

# Columns of the basket's colour (#f0c040) in its row, y = 442.
basket_columns() {
  convert "$1" -crop 640x1+0+442 txt:- | grep -ci 'F0C040'
}
basket_left() {
  convert "$1" -crop 640x1+0+442 txt:- | grep -i 'F0C040' | head -1 | cut -d, -f1
}

import -window "$window" "$work/start.png"
[ "$(basket_columns "$work/start.png")" -gt 30 ] || fail "no basket on the screen"
start_x=$(basket_left "$work/start.png")

xdotool keydown Right
sleep 0.6
xdotool keyup Right
import -window "$window" "$work/right.png"
right_x=$(basket_left "$work/right.png")
[ "$right_x" -gt "$((start_x + 40))" ] || fail "the right arrow did not move the basket ($start_x to $right_x)"

xdotool keydown Left
sleep 0.4
xdotool keyup Left
import -window "$window" "$work/left.png"
left_x=$(basket_left "$work/left.png")
[ "$left_x" -lt "$right_x" ] || fail "the left arrow did not move the basket ($right_x to $left_x)"

# The score line: white text in the top band; stars: their light blue.
white=$(convert "$work/left.png" -crop 400x20+0+4 txt:- | grep -ci '#FFFFFF')
[ "$white" -gt 50 ] || fail "no score text drawn ($white white pixels)"
stars=$(convert "$work/left.png" -crop 640x440+0+0 txt:- | grep -ci '80E0FF')
[ "$stars" -gt 0 ] || fail "no stars drawn"

# Five misses end the game and write the high score; the stars fall in a
# few seconds when nobody catches them.
for _ in $(seq 300); do
  [ -s "$game/dt/file0.dat" ] && break
  kill -0 "$qorvel_pid" 2> /dev/null || fail "the game ended early: $(cat "$work/stderr.txt")"
  sleep 0.1
done
[ "$(stat -c %s "$game/dt/file0.dat" 2> /dev/null)" = 4 ] || fail "the high score was not written"

close_and_expect_exit
echo "demo_test: passed"
