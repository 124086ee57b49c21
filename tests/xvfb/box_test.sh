#!/usr/bin/env bash
# Real message boxes under Xvfb. Without "debug.ini" the start-up question
# comes first, as a box of the window's own caption; Escape answers No and the
# program opens its 640 x 480 window. Then each D shows a box captioned
# "Qorvel Language", owned by that window and sized to its text, and the
# program waits: only when Return (or Escape) closes the box does it go on and
# write the data file. Nothing goes to standard output: a shown box is not
# printed.
# Usage: box_test.sh <path of qorvel> <source dir>
qorvel=$1
test_name=box_test
source "$(dirname "$0")/lib/common.sh"

mkdir "$work/dt"
cat > "$work/boxes.txt" <<'PROGRAM'
GW10;
a=5 Da; F0; @:a FW1; FC;
D"a line of text that is much wider than the smallest box";
b=7 F0; @:b FW1; FC;
[GF; a=1 a]
PROGRAM

# The one cell of dt/file0.dat as a number, "" while there is none.
cell() { od -An -t d4 "$work/dt/file0.dat" 2> /dev/null | tr -d ' \n'; }
cell_is() { [ "$(cell)" = "$1" ]; }

start_display
build_close_helper
(cd "$work" && exec "$work/qorvel" boxes.txt > "$work/stdout.txt" 2> "$work/stderr.txt") &
qorvel_pid=$!

wait_for_box
[ "$box_size" != 640x480 ] || fail "the start-up question is as large as the program's window"
[ -z "$(program_windows)" ] || fail "a program window is open before the question was answered"
answer_box Escape

wait_for_window 640x480

wait_for_box "Qorvel Language"
owner=$(xprop -id "$box" WM_TRANSIENT_FOR 2> /dev/null | sed -n 's/.*window id # //p')
[ "$((owner))" -eq "$((window))" ] || fail "the box $box belongs to '$owner', not to the window $window"
short_width=${box_size%x*}
# The program waits behind its box.
sleep 0.3
[ -z "$(cell)" ] || fail "the program went on while its box was open"
answer_box Return
wait_until "the cell 5 after the first box" cell_is 5

wait_for_box "Qorvel Language"
[ "${box_size%x*}" -gt "$short_width" ] ||
  fail "the box of a long text is no wider ($box_size) than the box of '5' (${short_width})"
answer_box Escape
wait_until "the cell 7 after the second box" cell_is 7

close_and_expect_exit
[ ! -s "$work/stdout.txt" ] || fail "shown boxes were printed too: $(cat "$work/stdout.txt")"
echo "box_test: passed"
