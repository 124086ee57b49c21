#!/usr/bin/env bash
# Runs qorvel in a real window under Xvfb: a window captioned
# "Qorvel(Tolvane) Language" of 640 x 480 must appear, and closing it the way
# a window manager does must end the process with status 0 within a second,
# having printed nothing (boxes are real with a display). The window that
# appears is the only one shown: another on the way would flash on a desktop,
# and a tool waiting for the window could take it and lose it.
# Usage: bash window_test.sh <path of qorvel> <source dir>
qorvel="$1"
test_name=window_test
source "$(dirname "$0")/lib/common.sh"

: > "$work/debug.ini"
printf '[a=1 a]' > "$work/loop.txt"   # a block that loops for ever
start_display
build_close_helper

# Prints "ready" once it listens, then the id of every window mapped on the
# screen, a line each.
cat > "$work/watch_maps.c" <<'C'
#include <X11/Xlib.h>
#include <stdio.h>
int main(void) {
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) return 1;
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);
  printf("ready\n");
  fflush(stdout);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MapNotify) {
      printf("0x%lx\n", event.xmap.window);
      fflush(stdout);
    }
  }
}
C
cc -o "$work/watch_maps" "$work/watch_maps.c" -lX11 || fail "cannot build the map watcher"
"$work/watch_maps" > "$work/maps.txt" &
watch_pid=$!
for _ in $(seq 100); do grep -q ready "$work/maps.txt" && break; sleep 0.1; done
grep -q ready "$work/maps.txt" || fail "the map watcher did not start"

start_qorvel loop.txt
geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/ *Geometry: //p')
[ "$geometry" = "640x480" ] || fail "window is $geometry, not 640x480"
close_and_expect_exit
for _ in $(seq 50); do grep -qx "$window" "$work/maps.txt" && break; sleep 0.1; done
kill "$watch_pid"
mapped=$(grep -v ready "$work/maps.txt" | sort -u)
[ "$mapped" = "$window" ] || fail "the windows shown were" $mapped "where only $window should be"
[ ! -s "$work/stdout.txt" ] || fail "qorvel printed to standard output with a display: $(cat "$work/stdout.txt")"
echo "window_test: passed"
