#!/usr/bin/env bash
# Draws a scene in a real window under Xvfb and finds its colours on the
# screen: a blue fill, a red and a green box (each one column and one row
# short of its size), a white box laid over the fill at half opacity, and a
# yellow image whose position is doubled by the drawing scale.
# Usage: scene_test.sh <path of qorvel> <source dir>
set -euo pipefail

qorvel=$1
work=$(mktemp -d /tmp/qorvel_scene_XXXXXX)
xvfb_pid=""
qorvel_pid=""
cleanup() {
  if [ -n "$qorvel_pid" ]; then kill "$qorvel_pid" 2>/dev/null || true; wait "$qorvel_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

cp "$qorvel" "$work/qorvel"
: > "$work/debug.ini"
mkdir "$work/dt"
convert -size 16x16 xc:yellow PNG24:"$work/dt/G0.png"
# The scene is drawn again every frame, so the window shows it whenever it
# is mapped; the loop runs until the test kills the program.
cat > "$work/prog.txt" <<'PROGRAM'
GW20;
[
  GA100; GC0,0,255;
  x=20 y=20 x1=60 y1=40 r=255 g=0 b=0 GB;
  x=200 y=100 x1=50 y1=50 r=0 g=255 b=0 GB;
  GA50; x=300 y=20 x1=60 y1=60 r=255 g=255 b=255 GB; GA100;
  GM2; G0,200,100; GM1;
  GF;
  a=1 a]
PROGRAM

# A display number that no other X server holds.
display=""
for n in $(seq 91 140); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "no free display"; exit 1; }
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 1 100); do
  xdpyinfo > /dev/null 2>&1 && break
  sleep 0.1
done
xdpyinfo > /dev/null 2>&1 || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }

(cd "$work" && SDL_AUDIODRIVER=dummy exec ./qorvel prog.txt > out.txt 2>&1) &
qorvel_pid=$!

window=""
for _ in $(seq 1 100); do
  window=$(xdotool search --name '^Qorvel\(Tolvane\) Language$' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  if ! kill -0 "$qorvel_pid" 2>/dev/null; then
    echo "qorvel ended before its window showed:"; cat "$work/out.txt"; exit 1
  fi
  sleep 0.1
done
[ -n "$window" ] || { echo "no window"; exit 1; }
sleep 1
import -window "$window" "$work/shot.png"

# "r,g,b" of the pixel at (x, y) of the screenshot.
pixel() {
  convert "$work/shot.png" -format \
    "%[fx:int(255*p{$1,$2}.r+0.5)],%[fx:int(255*p{$1,$2}.g+0.5)],%[fx:int(255*p{$1,$2}.b+0.5)]" info:
}

passed=0
failed=0
# expect x y r g b [tolerance]
expect() {
  local got tolerance=${6:-0}
  got=$(pixel "$1" "$2")
  local r g b
  IFS=, read -r r g b <<< "$got"
  if (( r - $3 <= tolerance && $3 - r <= tolerance &&
        g - $4 <= tolerance && $4 - g <= tolerance &&
        b - $5 <= tolerance && $5 - b <= tolerance )); then
    passed=$((passed + 1))
  else
    echo "pixel ($1,$2): expected $3,$4,$5, got $got"
    failed=$((failed + 1))
  fi
}

expect 5 5 0 0 255          # the fill
expect 639 479 0 0 255      # the fill reaches the far corner of 640 x 480
expect 20 20 255 0 0        # the red box from its near corner
expect 78 58 255 0 0        # to one short of its size
expect 79 40 0 0 255        # the far column stays unfilled
expect 40 59 0 0 255        # and so does the far row
expect 220 120 0 255 0      # the green box
expect 320 40 127 127 255 3 # white at half opacity over blue
expect 400 200 255 255 0    # the image at twice its position
expect 415 215 255 255 0    # at its own size
expect 399 200 0 0 255
expect 416 215 0 0 255

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
