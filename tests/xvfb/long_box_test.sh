#!/usr/bin/env bash
# Long texts in real boxes lie wholly on the 1024 x 768 display, their lines
# broken to fit: the start-up question naming a path of some 640 characters
# (a box of no owner, centred on the display), then a D of 760 characters
# with blanks and one of 760 without (boxes centred on the program's window).
# Standard output stays empty: a shown box is not printed.
# Usage: long_box_test.sh <path of qorvel> <source dir>
qorvel=$1
test_name=long_box_test
source "$(dirname "$0")/lib/common.sh"

words=$(printf 'word%03d ' $(seq 0 94))
letters=$(printf 'x%.0s' $(seq 760))
folder=$(printf 'folder%03d-%0200d/' 1 0 2 0 3 0)
mkdir -p "$work/$folder" "$work/dt"
printf 'D"%s"; a=1 F0; @:a FW1; FC; D"%s"; a=2 F0; @:a FW1; FC; [GF; a=1 a]' \
  "${words% }" "$letters" > "$work/$folder/long.txt"

# The one cell of dt/file0.dat as a number, "" while there is none.
cell() { od -An -t d4 "$work/dt/file0.dat" 2> /dev/null | tr -d ' \n'; }
cell_is() { [ "$(cell)" = "$1" ]; }

# Fails unless the box found last lies wholly on the display; $1 names it.
expect_on_display() {
  local geometry w h x y
  geometry=$(window_geometry "$box")
  IFS='x+' read -r w h x y <<< "$geometry"
  (( x >= 0 && y >= 0 && x + w <= 1024 && y + h <= 768 )) ||
    fail "$1 lies at $geometry, off the 1024x768 display"
  # Broken into lines, the text still fills most of the display's width.
  (( w >= 512 )) || fail "$1 is only $geometry"
}

start_display
build_close_helper
launch_qorvel "$folder/long.txt"
wait_for_box
expect_on_display "the start-up question"
answer_box Escape
wait_for_window 640x480

wait_for_box "Qorvel Language"
expect_on_display "the box of 760 characters with blanks"
answer_box Return
wait_until "the cell 1 after the first box" cell_is 1

wait_for_box "Qorvel Language"
expect_on_display "the box of 760 characters without blanks"
answer_box Return
wait_until "the cell 2 after the second box" cell_is 2

close_and_expect_exit
[ ! -s "$work/stdout.txt" ] || fail "shown boxes were printed too: $(head -c 200 "$work/stdout.txt")"
echo "long_box_test: passed"
