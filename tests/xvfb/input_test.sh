#!/usr/bin/env bash
# Presses keys and a mouse button with xdotool into a running program under
# Xvfb and checks what its K command read: the program keeps every reading in
# cells that it writes to a data file each frame.
# Usage: input_test.sh <path of qorvel> <source dir>
qorvel=$1
test_name=input_test
source "$(dirname "$0")/lib/common.sh"

: > "$work/debug.ini"
mkdir "$work/dt"
# Cells k0..k8: up, down, left, right, space, shift, left button, mouse x, mouse y.
cat > "$work/keys.txt" <<'PROGRAM'
GW10;
[
  k0=KUP; k1=KDW; k2=KLF; k3=KRT; k4=KSp; k5=KSh; k6=KML; k7=KMX; k8=KMY;
  F0; @:k FW9; FC;
  GF;
  a=1 a]
PROGRAM

start_display
build_close_helper
start_qorvel keys.txt
xdotool windowfocus "$window" 2> /dev/null
sleep 0.5

# The nine cells of the data file, as signed numbers on one line.
cells() { od -An -t d4 -v "$work/dt/file0.dat" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }

# check <what> <expected cells> : waits up to 2 s for the file to show them.
check() {
  local got=""
  for _ in $(seq 20); do
    got=$(cells 2> /dev/null)
    [ "$got" = "$2" ] && { passed=$((passed + 1)); return; }
    sleep 0.1
  done
  echo "$1: expected '$2', got '$got'"
  failed=$((failed + 1))
}

xdotool mousemove --window "$window" 123 45
check "nothing held" "0 0 0 0 0 0 0 123 45"
for key in Up Down Left Right space Shift_L Shift_R; do
  xdotool keydown "$key"
  case $key in
    Up) want="1 0 0 0 0 0 0 123 45" ;;
    Down) want="0 1 0 0 0 0 0 123 45" ;;
    Left) want="0 0 1 0 0 0 0 123 45" ;;
    Right) want="0 0 0 1 0 0 0 123 45" ;;
    space) want="0 0 0 0 1 0 0 123 45" ;;
    Shift_L | Shift_R) want="0 0 0 0 0 1 0 123 45" ;;
  esac
  check "$key held" "$want"
  xdotool keyup "$key"
done
xdotool mousedown 1
check "left button held" "0 0 0 0 0 0 1 123 45"
xdotool mouseup 1
xdotool mousemove --window "$window" 600 400
check "mouse moved" "0 0 0 0 0 0 0 600 400"

close_and_expect_exit
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
