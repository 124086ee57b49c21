#!/usr/bin/env bash
# The first flip after a change of the screen size shows the whole new
# picture: GS, a blue fill, a green box at (50,130), one GF, and no flip after
# it. For each size the window must take that size, stay centred on the
# 1024 x 768 screen, and show blue everywhere but the 40 x 40 green box.
# Usage: resize_test.sh <path of qorvel> <source dir>
qorvel=$1
test_name=resize_test
source "$(dirname "$0")/lib/common.sh"

: > "$work/debug.ini"
mkdir "$work/dt"
start_display
build_close_helper

# The colours of a screenshot and how many pixels each has: "count #RRGGBB" a line.
histogram() {
  convert "$1" -format %c histogram:info:- |
    sed -n 's/^ *\([0-9]*\):.*\(#[0-9A-F]\{6\}\).*/\1 \2/p' | sort -k2
}

for size in 800x600 320x240 640x480 1000x700; do
  w=${size%x*}
  h=${size#*x}
  rm -f "$work/dt/file0.dat"
  # The data file is written only after the flip; the loop then waits without
  # flipping again, so the window keeps what that one flip showed.
  cat > "$work/resize.txt" <<PROGRAM
GS$w,$h;GC0,0,255;x=50 y=130 x1=41 y1=41 r=0 g=255 b=0 GB;GF;
F0; FW1; FC;
[a=1 a]
PROGRAM
  start_qorvel resize.txt
  wait_for_file "$work/dt/file0.dat" "its flip at $size"

  geometry=$(window_geometry "$window")
  want_x=$(((1024 - w) / 2))
  want_y=$(((768 - h) / 2))
  [ "$geometry" = "${w}x${h}+${want_x}+${want_y}" ] ||
    fail "$size: the window's geometry is $geometry, not ${w}x${h}+${want_x}+${want_y}"

  # Blue everywhere but the green box: 40 x 40 pixels from (50,130), or the
  # part of it that the screen holds.
  box_w=$((w - 50 < 40 ? w - 50 : 40))
  box_h=$((h - 130 < 40 ? h - 130 : 40))
  want=$(printf '%s #00FF00\n%s #0000FF\n' $((box_w * box_h)) $((w * h - box_w * box_h)) | sort -k2)
  shot="$work/shot_$size.png"
  for _ in $(seq 20); do
    import -window "$window" "$shot"
    [ "$(histogram "$shot")" = "$want" ] && break
    sleep 0.1
  done
  got=$(histogram "$shot")
  if [ "$got" = "$want" ]; then
    passed=$((passed + 1))
    # Colours in the right places: the box's corners and the picture's.
    expect_pixel "$shot" 50 130 0 255 0
    expect_pixel "$shot" $((50 + box_w - 1)) $((130 + box_h - 1)) 0 255 0
    expect_pixel "$shot" 0 0 0 0 255
    expect_pixel "$shot" $((w - 1)) $((h - 1)) 0 0 255
    expect_pixel "$shot" $((w - 1)) 0 0 0 255
    expect_pixel "$shot" 0 $((h - 1)) 0 0 255
  else
    echo "$size: the colours are" $got "instead of" $want
    failed=$((failed + 1))
  fi
  close_and_expect_exit
  [ ! -s "$work/stdout.txt" ] || fail "$size: qorvel printed: $(cat "$work/stdout.txt")"
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
