#!/usr/bin/env bash
# On a display where no message box can be shown (an X server with only its
# built-in fonts, which SDL's boxes cannot use, and no other box program on
# the PATH), every box text goes to standard output, the start-up question
# counts as No and so gives a window, and standard error says once why.
# Usage: unshown_box_test.sh <path of qorvel> <source dir>
qorvel=$1
test_name=unshown_box_test
source "$(dirname "$0")/lib/common.sh"

mkdir "$work/dt" "$work/nothing"
cat > "$work/boxes.txt" <<'PROGRAM'
GW10;
a=5 Da; D"two";
F0; @:a FW1; FC;
[GF; a=1 a]
PROGRAM

start_display -fp built-ins
build_close_helper
(cd "$work" && PATH="$work/nothing" exec "$work/qorvel" boxes.txt > "$work/stdout.txt" 2> "$work/stderr.txt") &
qorvel_pid=$!
wait_for_window 640x480
wait_for_file "$work/dt/file0.dat" "the end of its boxes"
[ -z "$(box_windows "Qorvel Language")$(box_windows)" ] || fail "a box window appeared after all"

close_and_expect_exit
expected=$(printf 'Program file : boxes.txt\n\nFull screen mode?\n5\n"two"')
[ "$(cat "$work/stdout.txt")" = "$expected" ] || fail "standard output is: $(cat "$work/stdout.txt")"
notes=$(grep -c 'qorvel: cannot show message boxes here (.*); their texts go to standard output' "$work/stderr.txt")
[ "$notes" -eq 1 ] || fail "the note on standard error came $notes times: $(cat "$work/stderr.txt")"
echo "unshown_box_test: passed"
