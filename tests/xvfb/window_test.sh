#!/usr/bin/env bash
# Runs qorvel in a real window under Xvfb: a window captioned
# "Qorvel(Tolvane) Language" of 640 x 480 must appear, and closing it the way
# a window manager does (a WM_DELETE_WINDOW message) must end the process
# with status 0 within a second. Then keys pressed in that window must reach
# the program: a loop that ends when its key is held ends on that key.
# Usage: bash window_test.sh <path of qorvel> <source dir>
set -u
qorvel="$1"

fail() { echo "window_test: $*" >&2; exit 1; }
command -v xvfb-run > /dev/null || fail "xvfb-run is missing"
command -v xdotool > /dev/null || fail "xdotool is missing"

work=$(mktemp -d /tmp/qorvel_xvfb_XXXXXX) || fail "no temporary folder"
trap 'rm -rf "$work"' EXIT
cp "$qorvel" "$work/qorvel" || fail "cannot copy $qorvel"
: > "$work/debug.ini"
printf '[a=1 a]' > "$work/loop.txt"   # a block that loops for ever
printf '[e=KEs; a=1 a-e a]' > "$work/escape.txt"  # loops until Escape is held
printf '[e=KUP; a=1 a-e a]' > "$work/up.txt"      # loops until the up arrow is held

# xdotool of this vintage can only destroy a window or kill its client, which
# no program survives cleanly; the polite close that the close button sends
# is a WM_DELETE_WINDOW client message, sent by this small helper.
cat > "$work/close_window.c" <<'C'
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
int main(int argc, char** argv) {
  if (argc != 2) return 2;
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) return 1;
  Window window = (Window)strtoul(argv[1], NULL, 0);
  XEvent event = {0};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XCloseDisplay(display);
  return 0;
}
C
cc -o "$work/close_window" "$work/close_window.c" -lX11 || fail "cannot build the close helper"

cat > "$work/inside.sh" <<'INSIDE'
set -u
cd "$1"
fail() { echo "window_test: $*" >&2; exit 1; }
./qorvel loop.txt > stdout.txt 2> stderr.txt &
pid=$!
window=""
for _ in $(seq 100); do  # up to 10 s on a busy machine
  window=$(xdotool search --name '^Qorvel\(Tolvane\) Language$' 2> /dev/null | head -1)
  [ -n "$window" ] && break
  kill -0 "$pid" 2> /dev/null || fail "qorvel ended before its window appeared: $(cat stderr.txt)"
  sleep 0.1
done
[ -n "$window" ] || { kill "$pid"; fail "no window captioned 'Qorvel(Tolvane) Language'"; }
geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/ *Geometry: //p')
[ "$geometry" = "640x480" ] || { kill "$pid"; fail "window is $geometry, not 640x480"; }
./close_window "$window" || { kill "$pid"; fail "cannot send the close"; }
for _ in $(seq 10); do
  kill -0 "$pid" 2> /dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2> /dev/null; then
  kill "$pid"
  fail "qorvel still runs a second after its window was closed"
fi
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "qorvel exited with $status after the close: $(cat stderr.txt)"
[ ! -s stdout.txt ] || fail "qorvel printed to standard output with a display: $(cat stdout.txt)"

# Runs program until the key is held in its window; it must end with status 0.
ends_on_key() {
  local program="$1" key="$2" window="" pid
  ./qorvel "$program" > stdout.txt 2> stderr.txt &
  pid=$!
  for _ in $(seq 100); do  # up to 10 s on a busy machine
    window=$(xdotool search --name '^Qorvel\(Tolvane\) Language$' 2> /dev/null | head -1)
    [ -n "$window" ] && break
    kill -0 "$pid" 2> /dev/null || fail "$program ended before its window appeared: $(cat stderr.txt)"
    sleep 0.1
  done
  [ -n "$window" ] || { kill "$pid"; fail "no window for $program: $(cat stderr.txt)"; }
  xdotool windowfocus "$window"
  sleep 0.3
  kill -0 "$pid" 2> /dev/null || fail "$program ended before $key was pressed"
  xdotool keydown "$key"
  for _ in $(seq 20); do
    kill -0 "$pid" 2> /dev/null || break
    sleep 0.1
  done
  xdotool keyup "$key"
  if kill -0 "$pid" 2> /dev/null; then
    kill "$pid"
    fail "$program did not see $key held"
  fi
  wait "$pid" || fail "$program exited with $? after $key"
}
ends_on_key escape.txt Escape
ends_on_key up.txt Up
exit 0
INSIDE

unset SDL_VIDEODRIVER
export SDL_AUDIODRIVER=dummy
timeout 60 xvfb-run -a -s "-screen 0 1024x768x24" bash "$work/inside.sh" "$work" || exit 1
echo "window_test: passed"
