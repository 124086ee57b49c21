#!/usr/bin/env bash
# Draws a scene in a real window under Xvfb and finds its colours on the
# screen: a blue fill, a red and a green box (each one column and one row
# short of its size), a white box laid over the fill at half opacity, and a
# yellow image whose position is doubled by the drawing scale.
# Usage: scene_test.sh <path of qorvel> <source dir>
qorvel=$1
test_name=scene_test
source "$(dirname "$0")/lib/common.sh"

: > "$work/debug.ini"
mkdir "$work/dt"
convert -size 16x16 xc:yellow PNG24:"$work/dt/G0.png"
# The scene is drawn again every frame, so the window shows it whenever it
# is mapped; the loop runs until the test ends the program.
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

start_display
start_qorvel prog.txt
sleep 1
shot="$work/shot.png"
import -window "$window" "$shot"

expect_pixel "$shot" 5 5 0 0 255          # the fill
expect_pixel "$shot" 639 479 0 0 255      # the fill reaches the far corner of 640 x 480
expect_pixel "$shot" 20 20 255 0 0        # the red box from its near corner
expect_pixel "$shot" 78 58 255 0 0        # to one short of its size
expect_pixel "$shot" 79 40 0 0 255        # the far column stays unfilled
expect_pixel "$shot" 40 59 0 0 255        # and so does the far row
expect_pixel "$shot" 220 120 0 255 0      # the green box
expect_pixel "$shot" 320 40 127 127 255 3 # white at half opacity over blue
expect_pixel "$shot" 400 200 255 255 0    # the image at twice its position
expect_pixel "$shot" 415 215 255 255 0    # at its own size
expect_pixel "$shot" 399 200 0 0 255
expect_pixel "$shot" 416 215 0 0 255

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
