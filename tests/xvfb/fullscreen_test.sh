#!/usr/bin/env bash
# Full screen under Xvfb, first on the bare display, then with a small window
# manager. Without "debug.ini" the start-up question comes as a real box and
# is answered Yes. The program makes its screen 320 x 200 (another shape than
# the window's), draws four quadrants in red, green, blue and white, and
# flips every frame, writing the mouse position that K reads to a data file.
# Without a window manager the window keeps its 640 x 480; with one it fills
# the 1024 x 768 screen. Either way the whole picture must show, as large as
# the window as it really is takes it in proportion, centred between black
# bars, nothing cropped; and a pointer over the picture must read as the
# picture's pixel under it.
# Usage: fullscreen_test.sh <path of qorvel> <source dir>
qorvel=$1
test_name=fullscreen_test
source "$(dirname "$0")/lib/common.sh"
command -v evilwm > /dev/null || fail "evilwm is missing"

mkdir "$work/dt"
cat > "$work/quads.txt" <<'PROGRAM'
GS320,200;
[
  x=0 y=0 x1=161 y1=101 r=255 g=0 b=0 GB;
  x=160 y=0 x1=161 y1=101 r=0 g=255 b=0 GB;
  x=0 y=100 x1=161 y1=101 r=0 g=0 b=255 GB;
  x=160 y=100 x1=161 y1=101 r=255 g=255 b=255 GB;
  GF;
  k0=KMX; k1=KMY; F0; @:k FW2; FC;
  a=1 a]
PROGRAM

# Qorvel connects to the display for the question's box and again for its
# window; a client hanging up at that moment can cost it the connection
# under Xvfb (see demo_test.sh). So one helper, connected before qorvel
# starts, does the waiting: it prints "ready", then finds the box captioned
# $1 anywhere in the window tree (a manager puts windows in frames), sends it
# key $2 until it is gone, waits for the program's window captioned $1 (not a
# box), and prints its id. It gives up after 30 s.
cat > "$work/answer_yes.c" <<'C'
#include "x_client.h"

// A viewable window under w captioned caption that is a box (want_box) or
// not; 0 when there is none.
static Window find(Display* d, Window w, const char* caption, int want_box, int depth) {
  XWindowAttributes a;
  if (depth > 0 && XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable &&
      has_caption(d, w, caption) && is_dialog(d, w) == want_box)
    return w;
  Window root, parent, *children = NULL, found = 0;
  unsigned int count = 0;
  if (depth < 3 && XQueryTree(d, w, &root, &parent, &children, &count))
    for (unsigned int i = 0; i < count && found == 0; i++)
      found = find(d, children[i], caption, want_box, depth + 1);
  if (children != NULL) XFree(children);
  return found;
}

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  Display* d = open_display();
  if (d == NULL) return 1;
  printf("ready\n");
  fflush(stdout);
  const struct timespec pause = {0, 20000000};
  Window root = DefaultRootWindow(d), box = 0;
  int answered = 0;
  for (int round = 0; round < 1500; round++, nanosleep(&pause, NULL)) {
    Window now = find(d, root, argv[1], 1, 0);
    if (!answered && now != 0) {
      box = now;
      answered = 1;
      send_key(d, box, argv[2]);
    } else if (answered && now == box && round % 100 == 0) {
      send_key(d, box, argv[2]);  // not taken yet: the box may have been drawing
    } else if (answered && now == 0) {
      Window window = find(d, root, argv[1], 0, 0);
      if (window != 0) {
        printf("0x%lx\n", window);
        return 0;
      }
    }
  }
  fprintf(stderr, "answer_yes: %s\n", answered ? "no window after the box" : "no box came");
  return 1;
}
C
cc -I "$(dirname "$0")/lib" -o "$work/answer_yes" "$work/answer_yes.c" -lX11 || fail "cannot build the box helper"

# Starts qorvel with the helper answering Yes, and sets window to its window.
start_full_screen() {
  "$work/answer_yes" "Qorvel(Tolvane) Language" Return > "$work/answer.txt" 2> "$work/answer_err.txt" &
  local answer_pid=$!
  for _ in $(seq 100); do
    grep -q ready "$work/answer.txt" 2> /dev/null && break
    kill -0 "$answer_pid" 2> /dev/null || fail "the box helper did not start: $(cat "$work/answer_err.txt")"
    sleep 0.1
  done
  rm -f "$work/dt/file0.dat"
  launch_qorvel quads.txt
  wait "$answer_pid" || fail "$(cat "$work/answer_err.txt"); stderr: $(cat "$work/stderr.txt")"
  window=$(sed -n 2p "$work/answer.txt")
  xprop -id "$window" _NET_WM_PID | grep -qx "_NET_WM_PID(CARDINAL) = $qorvel_pid" ||
    fail "the window $window is not qorvel's"
  wait_for_file "$work/dt/file0.dat" "its first frame"
}

# The rectangle "x y w h" of a window of $1 x $2 that the 320 x 200 picture
# fills: as large as fits in proportion, centred.
fit_rect() {
  if (($1 * 200 > $2 * 320)); then
    local w=$(($2 * 320 / 200))
    echo "$((($1 - w) / 2)) 0 $w $2"
  else
    local h=$(($1 * 200 / 320))
    echo "0 $((($2 - h) / 2)) $1 $h"
  fi
}

# The colours of a screenshot and how many pixels each has: "count #RRGGBB" a line.
histogram() {
  convert "$1" -format %c histogram:info:- |
    sed -n 's/^ *\([0-9]*\):.*\(#[0-9A-F]\{6\}\).*/\1 \2/p' | sort -k2
}

# Checks the picture in the window, whose client area is $1 ("WxH+X+Y"): each
# quadrant a quarter of the fitted rectangle, black the rest, and the colours
# in their corners and just outside them.
check_picture() {
  local size=${1%%+*} ww wh fx fy fw fh
  ww=${size%x*}
  wh=${size#*x}
  read -r fx fy fw fh <<< "$(fit_rect "$ww" "$wh")"
  local quarter=$((fw / 2 * (fh / 2)))
  local want
  want=$(printf '%s #000000\n%s #0000FF\n%s #00FF00\n%s #FF0000\n%s #FFFFFF\n' \
    $((ww * wh - fw * fh)) $quarter $quarter $quarter $quarter | grep -v '^0 ' | sort -k2)
  local shot="$work/shot.png"
  for _ in $(seq 50); do
    import -window "$window" "$shot"
    [ "$(histogram "$shot")" = "$want" ] && break
    sleep 0.1
  done
  [ "$(histogram "$shot")" = "$want" ] ||
    fail "$1: the window shows $(histogram "$shot" | tr '\n' ' '), not $(echo "$want" | tr '\n' ' ')"
  local right=$((fx + fw - 1)) bottom=$((fy + fh - 1))
  expect_pixel "$shot" "$fx" "$fy" 255 0 0
  expect_pixel "$shot" "$right" "$fy" 0 255 0
  expect_pixel "$shot" "$fx" "$bottom" 0 0 255
  expect_pixel "$shot" "$right" "$bottom" 255 255 255
  if ((fy > 0)); then
    expect_pixel "$shot" "$fx" $((fy - 1)) 0 0 0
    expect_pixel "$shot" "$right" $((bottom + 1)) 0 0 0
  fi
  if ((fx > 0)); then
    expect_pixel "$shot" $((fx - 1)) "$fy" 0 0 0
    expect_pixel "$shot" $((right + 1)) "$bottom" 0 0 0
  fi
}

# Moves the pointer over the picture's pixel ($2, $3) in the window whose
# client area is $1 ("WxH+X+Y"), and expects K to read that pixel. The
# pointer goes to the middle of the screen pixels that show it.
check_pointer() {
  local size=${1%%+*} place=${1#*+} fx fy fw fh
  read -r fx fy fw fh <<< "$(fit_rect "${size%x*}" "${size#*x}")"
  local x=$((${place%+*} + fx + (2 * $2 + 1) * fw / 640))
  local y=$((${place#*+} + fy + (2 * $3 + 1) * fh / 400))
  expect_pointer_reads "$x" "$y" "$2 $3" "$1"
}

start_display
build_close_helper

# Without a window manager: the window keeps the size it was made with.
start_full_screen
geometry=$(window_geometry "$window")
[ "${geometry%%+*}" = 640x480 ] || fail "without a window manager the window is $geometry"
check_picture "$geometry"
check_pointer "$geometry" 0 0
check_pointer "$geometry" 319 199
check_pointer "$geometry" 100 150
close_and_expect_exit
[ ! -s "$work/stdout.txt" ] || fail "qorvel printed: $(cat "$work/stdout.txt")"

# With a window manager: the window fills the screen.
evilwm -fn fixed > "$work/wm.log" 2>&1 &
wm_pid=$!
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q 'window id'; }
for _ in $(seq 100); do wm_running && break; sleep 0.1; done
wm_running || fail "the window manager did not start: $(cat "$work/wm.log")"
start_full_screen
for _ in $(seq 50); do
  geometry=$(window_geometry "$window")
  [ "$geometry" = 1024x768+0+0 ] && break
  sleep 0.1
done
[ "$geometry" = 1024x768+0+0 ] || fail "with a window manager the window is $geometry"
check_picture "$geometry"
check_pointer "$geometry" 0 0
check_pointer "$geometry" 319 199
check_pointer "$geometry" 100 150
close_and_expect_exit
kill "$wm_pid"
wait "$wm_pid" 2> /dev/null
[ ! -s "$work/stdout.txt" ] || fail "qorvel printed: $(cat "$work/stdout.txt")"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
