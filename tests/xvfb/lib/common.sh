# Shared by the Xvfb tests: a private X display, a copy of qorvel in a
# temporary folder, waiting for its window, closing it as a window manager
# would, and reading pixels of a screenshot. Source it after setting
# `qorvel` to the executable's path; it sets `work` and cleans up on exit.
set -u

fail() { echo "${test_name:-xvfb}: $*" >&2; exit 1; }
for tool in Xvfb xdotool xdpyinfo import convert cc; do
  command -v "$tool" > /dev/null || fail "$tool is missing"
done

work=$(mktemp -d /tmp/qorvel_xvfb_XXXXXX) || fail "no temporary folder"
xvfb_pid=""
qorvel_pid=""
watch_pid=""
cleanup() {
  if [ -n "$qorvel_pid" ]; then kill "$qorvel_pid" 2> /dev/null; wait "$qorvel_pid" 2> /dev/null; fi
  if [ -n "$watch_pid" ]; then kill "$watch_pid" 2> /dev/null; wait "$watch_pid" 2> /dev/null; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2> /dev/null; wait "$xvfb_pid" 2> /dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT
cp "$qorvel" "$work/qorvel" || fail "cannot copy $qorvel"
unset SDL_VIDEODRIVER
export SDL_AUDIODRIVER=dummy

# Starts Xvfb on a display that no other X server holds, and points DISPLAY at
# it. Xvfb picks the number itself and writes it once it listens: a number
# picked here from the lock files that are missing could be taken at the same
# moment by another test, whose server this one would then use and lose. The
# server must not reset itself when its last client goes (as it does by
# default): a client that connects during the reset is turned away, and under
# load that was qorvel's own connection after xdpyinfo or after the start-up
# question's box had gone, and SDL then ran it without a window. Any
# arguments go to Xvfb.
start_display() {
  local display=""
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset "$@" 3> "$work/display" > "$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    read -r display < "$work/display" 2> /dev/null && break  # a whole line: the number
    kill -0 "$xvfb_pid" 2> /dev/null || break
    sleep 0.1
  done
  [ -n "$display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=":$display"
  xdpyinfo > /dev/null 2>&1 || fail "no X server on $DISPLAY: $(cat "$work/xvfb.log")"
}

# xdotool of this vintage can only destroy a window or kill its client, which
# no program survives cleanly; the polite close that the close button sends
# is a WM_DELETE_WINDOW client message, sent by this small helper.
build_close_helper() {
  cat > "$work/close_window.c" <<'C'
#include <X11/Xlib.h>
#include <stdlib.h>
int main(int argc, char** argv) {
  if (argc != 2) return 2;
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) return 1;
  XEvent event = {0};
  event.xclient.type = ClientMessage;
  event.xclient.window = (Window)strtoul(argv[1], NULL, 0);
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
  XCloseDisplay(display);
  return 0;
}
C
  cc -o "$work/close_window" "$work/close_window.c" -lX11 || fail "cannot build the close helper"
}

# The ids of the top-level windows captioned $1 (default "Qorvel(Tolvane)
# Language"), and their sizes: "id WxH" a line. (SDL names its message boxes
# with a UTF-8 WM_NAME, which xdotool's search does not read; xwininfo does.)
caption_windows() {
  local caption=${1:-Qorvel(Tolvane) Language}
  xwininfo -root -children 2> /dev/null |
    sed -n "s/^ *\(0x[0-9a-f]*\) \"$caption\": ([^)]*) *\([0-9]*x[0-9]*\)+.*/\1 \2/p"
}

# True when window $1 is a message box. SDL makes each box a top-level window
# of the dialog type; the program's own window is a normal one. The caption
# cannot tell them apart: the start-up question carries the window's caption.
is_box_window() {
  xprop -id "$1" _NET_WM_WINDOW_TYPE 2> /dev/null | grep -q _NET_WM_WINDOW_TYPE_DIALOG
}

# The windows captioned $1 that are message boxes (box_windows), or that are
# the running qorvel's own (program_windows: SDL marks them with the process
# id, which tells them from a window that another test's program might show
# on the same display), as caption_windows lists them.
box_windows() {
  local id size
  caption_windows "$@" | while read -r id size; do
    is_box_window "$id" && echo "$id $size"
  done
}
program_windows() {
  local id size
  caption_windows "$@" | while read -r id size; do
    xprop -id "$id" _NET_WM_PID 2> /dev/null | grep -qx "_NET_WM_PID(CARDINAL) = ${qorvel_pid:-[0-9]*}" &&
      echo "$id $size"
  done
}

# Runs the command after $1 until it succeeds, every 0.1 s for up to 20 s,
# while qorvel runs. Fails, naming what was awaited ($1), when qorvel ends
# first or the time runs out.
wait_until() {
  local what=$1
  shift
  for _ in $(seq 200); do
    "$@" && return 0
    kill -0 "$qorvel_pid" 2> /dev/null || fail "qorvel ended before $what: $(cat "$work/stderr.txt")"
    sleep 0.1
  done
  fail "no $what after 20 s; windows: $(xwininfo -root -children 2>&1 | grep 0x); stderr: $(cat "$work/stderr.txt")"
}

# Sets window to qorvel's own window of the size $1 ("WxH", or any size
# without $1); false while there is none.
find_window() {
  window=$(program_windows | sed -n "s/ ${1:-[0-9]*x[0-9]*}\$//p" | head -1)
  [ -n "$window" ]
}

# Waits for qorvel's own window (not a box) of the size $1; sets window.
wait_for_window() { wait_until "its $1 window" find_window "$1"; }

# Waits for file $1 to hold something: the programs of the tests write a data
# file once they have reached a point, which $2 names.
wait_for_file() { wait_until "$2" test -s "$1"; }

# "WxH+X+Y" of the client area of window $1 on the screen.
window_geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
    /^ *Width/ {w = $NF} /^ *Height/ {h = $NF} END {print w "x" h "+" x "+" y}'
}

# Sets box (its id) and box_size ("WxH") to a message box captioned $1;
# false while there is none.
find_box() {
  local line
  line=$(box_windows "$@" | head -1)
  box=${line%% *}
  box_size=${line#* }
  [ -n "$line" ]
}

# Waits for a message box captioned $1 (default the start-up question's
# "Qorvel(Tolvane) Language"); sets box and box_size.
wait_for_box() { wait_until "a box captioned '${1:-Qorvel(Tolvane) Language}'" find_box "$@"; }

# Answers the box that wait_for_box found with a key: Return for OK or Yes,
# Escape for OK or No. The key goes to the box's own window alone (sent to it,
# not typed at whatever has the focus), so it never reaches the program's
# window. X reuses a closed box's id for the next box, so the caller waits for
# what the answer leads to (the program's window, a file, the next box's text)
# rather than for the id to go.
answer_box() {
  [ -n "${box:-}" ] || fail "answer_box without a box"
  xdotool key --window "$box" "$1" 2> /dev/null || fail "cannot send $1 to the box $box"
}

# Starts ./qorvel with the given program in `work` (from folder $2, default
# `work`), its output in stdout.txt and stderr.txt; sets qorvel_pid. Its
# SIGINT and SIGQUIT act as in a terminal, not ignored as a script's
# background job's are.
launch_qorvel() {
  local program="$1" folder="${2:-$work}"
  (cd "$folder" && exec env --default-signal=INT,QUIT "$work/qorvel" "$program" \
     > "$work/stdout.txt" 2> "$work/stderr.txt") &
  qorvel_pid=$!
}

# launch_qorvel, then waits for its window; sets window too.
start_qorvel() {
  launch_qorvel "$@"
  wait_until "a window for $1" find_window
}

# Waits up to a second for qorvel to end; its exit status (128 + n when
# signal n ended it) in `status`. Fails when it still runs.
expect_end_within_a_second() {
  for _ in $(seq 20); do
    kill -0 "$qorvel_pid" 2> /dev/null || break
    sleep 0.05
  done
  kill -0 "$qorvel_pid" 2> /dev/null && fail "qorvel still runs a second after $1"
  status=0
  wait "$qorvel_pid" 2> /dev/null || status=$?  # without the shell's "Killed" line
  qorvel_pid=""
}

# The processes that qorvel has started (the one showing its box), by pid.
qorvel_children() {
  cat /proc/[0-9]*/stat 2> /dev/null |
    sed -n "s/^\([0-9]*\) (.*) [A-Za-z] $qorvel_pid .*/\1/p"
}

# True when every process named (by pid) has ended: gone, or a zombie that
# nobody has reaped yet.
have_ended() {
  local pid
  for pid in "$@"; do
    [ -e "/proc/$pid" ] && ! grep -q '^State:.*Z' "/proc/$pid/status" 2> /dev/null && return 1
  done
  return 0
}

# Starts watching the screen: from the line "ready" on, $work/maps.txt gets
# the id of every window mapped, a line each, as the X server tells.
start_map_watch() {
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
}

# The ids of the windows mapped since the watch started, a line each; after
# the first $1 of them when given.
mapped_windows() { grep -v '^ready$' "$work/maps.txt" | tail -n +"$((${1:-0} + 1))"; }

stop_map_watch() {
  kill "$watch_pid" 2> /dev/null
  wait "$watch_pid" 2> /dev/null
  watch_pid=""
}

# Closes the window as a window manager would and expects qorvel to end
# with status 0 within a second.
close_and_expect_exit() {
  "$work/close_window" "$window" || fail "cannot send the close"
  for _ in $(seq 10); do
    kill -0 "$qorvel_pid" 2> /dev/null || break
    sleep 0.1
  done
  kill -0 "$qorvel_pid" 2> /dev/null && fail "qorvel still runs a second after its window was closed"
  local status=0
  wait "$qorvel_pid" || status=$?
  qorvel_pid=""
  [ "$status" -eq 0 ] || fail "qorvel exited with $status after the close: $(cat "$work/stderr.txt")"
}

# "r,g,b" of the pixel at (x, y) of a screenshot.
pixel() {
  convert "$1" -format \
    "%[fx:int(255*p{$2,$3}.r+0.5)],%[fx:int(255*p{$2,$3}.g+0.5)],%[fx:int(255*p{$2,$3}.b+0.5)]" info:
}

passed=0
failed=0

# expect_pixel shot x y r g b [tolerance]
expect_pixel() {
  local got tolerance=${7:-0} r g b
  got=$(pixel "$1" "$2" "$3")
  IFS=, read -r r g b <<< "$got"
  if (( r - $4 <= tolerance && $4 - r <= tolerance && g - $5 <= tolerance &&
        $5 - g <= tolerance && b - $6 <= tolerance && $6 - b <= tolerance )); then
    passed=$((passed + 1))
  else
    echo "pixel ($2,$3): expected $4,$5,$6, got $got"
    failed=$((failed + 1))
  fi
}

# The cells of dt/file0.dat in `work` as numbers separated by blanks; "" while
# there is none.
cells() { od -An -t d4 -v "$work/dt/file0.dat" 2> /dev/null | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }

# expect_pointer_reads x y cells [label]: moves the pointer to (x, y) of the
# screen and waits up to 2 s for the program's data file to hold those
# cells; the failure's line begins with "label: " when a label is given.
expect_pointer_reads() {
  local got=""
  xdotool mousemove "$1" "$2"
  for _ in $(seq 20); do
    got=$(cells)
    [ "$got" = "$3" ] && { passed=$((passed + 1)); return; }
    sleep 0.1
  done
  echo "${4:+$4: }pointer at ($1,$2): expected '$3', got '$got'"
  failed=$((failed + 1))
}
