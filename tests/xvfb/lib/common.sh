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
cleanup() {
  if [ -n "$qorvel_pid" ]; then kill "$qorvel_pid" 2> /dev/null; wait "$qorvel_pid" 2> /dev/null; fi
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
# moment by another test, whose server this one would then use and lose.
start_display() {
  local display=""
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3> "$work/display" > "$work/xvfb.log" 2>&1 &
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

# The ids of the top-level windows captioned "Qorvel(Tolvane) Language", and
# their sizes: "id WxH" a line. (SDL names its message boxes with a UTF-8
# WM_NAME, which xdotool's search does not read; xwininfo does.)
caption_windows() {
  xwininfo -root -children 2> /dev/null |
    sed -n 's/^ *\(0x[0-9a-f]*\) "Qorvel(Tolvane) Language": ([^)]*) *\([0-9]*x[0-9]*\)+.*/\1 \2/p'
}

# Starts ./qorvel with the given program in `work` (from folder $2, default
# `work`), and waits up to 10 s for its window; sets qorvel_pid and window.
start_qorvel() {
  local program="$1" folder="${2:-$work}"
  (cd "$folder" && exec "$work/qorvel" "$program" > "$work/stdout.txt" 2> "$work/stderr.txt") &
  qorvel_pid=$!
  window=""
  for _ in $(seq 100); do
    window=$(caption_windows | cut -d' ' -f1 | head -1)
    [ -n "$window" ] && return 0
    kill -0 "$qorvel_pid" 2> /dev/null || fail "$program ended before its window appeared: $(cat "$work/stderr.txt")"
    sleep 0.1
  done
  fail "no window captioned 'Qorvel(Tolvane) Language' for $program"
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
