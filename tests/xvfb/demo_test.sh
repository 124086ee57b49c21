#!/usr/bin/env bash
# Plays the catch game under Xvfb as the README starts it: the interpreter
# beside the game, run from the game's folder. The start-up question is a
# real message box, answered "No" with Escape sent to that box alone; then the
# game window must show the title screen until Return is pressed, the arrow
# keys must move the basket, the game must draw its stars and its score line,
# five misses must end the game and write the high score, Return on the
# game-over screen must play again, Esc must end that game and Esc again quit,
# and after the "Thanks for playing!" box is answered the process must end
# with status 0. Keys go only to the window that they are meant for: a box is
# told from the game window by its type and size, never by caption alone.
# Usage: demo_test.sh <path of qorvel> <source dir>
qorvel=$1
source_dir=$2
test_name=demo_test
source "$(dirname "$0")/lib/common.sh"

game="$work/catch"
cp -r "$source_dir/examples/catch" "$game"
rm -f "$game/debug.ini" "$game"/dt/file*.dat "$game"/tmp_*.txt
cp "$qorvel" "$game/qorvel"

# The X server drops a new connection that it accepts in the same round as
# another client's hang-up (it reuses the file descriptor), and SDL then runs
# the game without a display. While qorvel opens a connection (at start-up,
# and for each box) this test therefore holds one connection of its own and
# closes none: this helper finds the box on that connection, answers it with
# a key sent to the box alone, and waits for what follows.
#   answer_box CAPTION KEY [WINDOW_CAPTION]
# prints "ready" once connected; then waits (30 s at most) for a box: a dialog
# window captioned CAPTION, smaller than 640 x 480; sends it KEY and waits
# until it is gone. With WINDOW_CAPTION it then waits for the game window
# (captioned so, 640 x 480, no dialog) and prints "box ID", or "nobox ID" when
# that window came without a box before it; without, it prints "box".
cat > "$work/answer_box.c" <<'C'
#include "x_client.h"

// The first viewable top-level window captioned caption that is a box
// (want_box) or the game window; 0 when there is none.
static Window find(Display* d, const char* caption, int want_box) {
  Window root, parent, *children = NULL, found = 0;
  unsigned int count = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return 0;
  for (unsigned int i = 0; i < count && found == 0; i++) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
    if (!has_caption(d, children[i], caption) || is_dialog(d, children[i]) != want_box) continue;
    if (want_box ? (a.width < 640 && a.height < 480) : (a.width == 640 && a.height == 480))
      found = children[i];
  }
  if (children != NULL) XFree(children);
  return found;
}

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  Display* d = open_display();
  if (d == NULL) return 1;
  printf("ready\n");
  fflush(stdout);
  const struct timespec pause = {0, 20000000};
  Window box = 0;
  int answered = 0;
  for (int round = 0; round < 1500; round++, nanosleep(&pause, NULL)) {
    if (!answered) {
      box = find(d, argv[1], 1);
      if (box != 0) {
        send_key(d, box, argv[2]);
        answered = 1;
      }
    } else if (box != 0 && find(d, argv[1], 1) != box) {
      box = 0;  // gone
      if (argc < 4) break;
    } else if (box != 0 && round % 100 == 0) {
      send_key(d, box, argv[2]);  // not taken yet: the box may have been drawing
    }
    if (argc >= 4 && box == 0) {
      Window window = find(d, argv[3], 0);
      if (window != 0) {
        printf("%s 0x%lx\n", answered ? "box" : "nobox", window);
        return 0;
      }
    }
  }
  if (answered && box == 0 && argc < 4) {
    printf("box\n");
    return 0;
  }
  fprintf(stderr, "answer_box: %s\n", answered ? "the box stayed" : "no box came");
  return 1;
}
C
cc -I "$(dirname "$0")/lib" -o "$work/answer_box" "$work/answer_box.c" -lX11 || fail "cannot build the box helper"

# Starts answer_box with the given arguments in the background, its output
# going to $work/answer.txt, and waits until it holds its connection.
start_answering() {
  "$work/answer_box" "$@" > "$work/answer.txt" 2> "$work/answer_err.txt" &
  answer_pid=$!
  for _ in $(seq 100); do
    grep -q ready "$work/answer.txt" 2> /dev/null && return 0
    kill -0 "$answer_pid" 2> /dev/null || fail "the box helper did not start: $(cat "$work/answer_err.txt")"
    sleep 0.1
  done
  fail "the box helper did not connect"
}
# Waits for answer_box to finish and sets `answer` to what it found; fails
# with what it said when it did not answer.
finish_answering() {
  wait "$answer_pid" || fail "$1: $(cat "$work/answer_err.txt")"
  answer=$(sed -n '2p' "$work/answer.txt")
}

alive() { kill -0 "$qorvel_pid" 2> /dev/null; }

# Gives the game window the keyboard focus and waits until it holds it.
focus_game() {
  for _ in $(seq 30); do
    xdotool windowfocus "$window" 2> /dev/null
    [ "$(xdotool getwindowfocus 2> /dev/null)" = "$((window))" ] && return 0
    sleep 0.1
  done
  fail "the game window does not take the keyboard focus"
}

# Columns of the basket's colour (#f0c040) in its row, y = 442.
basket_columns() {
  convert "$1" -crop 640x1+0+442 txt:- | grep -ci 'F0C040'
}
basket_left() {
  convert "$1" -crop 640x1+0+442 txt:- | grep -i 'F0C040' | head -1 | cut -d, -f1
}
# White pixels in the band of rows $2..$2+19 of a screenshot.
white_in_band() {
  convert "$1" -crop "640x20+0+$2" txt:- | grep -ci '#FFFFFF'
}
text_at() { [ "$(white_in_band "$work/$1.png" "$2")" -gt 50 ]; }
shot() { import -window "$window" "$work/$1.png"; }

# Shoots the game window as $1.png until `$2` holds for the shot, at most
# 10 s: on a busy machine the frame that is awaited may come late.
wait_for_shot() {
  local deadline=$((SECONDS + 10))
  while [ "$SECONDS" -le "$deadline" ]; do
    shot "$1" && eval "$2" && return 0
    alive || return 1
    sleep 0.1
  done
  return 1
}

# Holds key $1 in the game window until `$2` holds (at most 10 s), then lets
# it go; frames read keys while they are held, so a slow frame still sees it.
hold_until() {
  focus_game
  xdotool keydown "$1"
  local deadline=$((SECONDS + 10)) result=1
  while [ "$SECONDS" -le "$deadline" ]; do
    if eval "$2"; then result=0; break; fi
    sleep 0.1
  done
  xdotool keyup "$1"
  return $result
}
basket_shown() { shot now && [ "$(basket_columns "$work/now.png")" -gt 30 ]; }
basket_gone() { shot now && [ "$(basket_columns "$work/now.png")" -eq 0 ]; }

start_display

# The question comes first, before the game window: a real box, answered No.
# Without a box that can be shown it is printed and counts as No.
start_answering "Qorvel(Tolvane) Language" Escape "Qorvel(Tolvane) Language"
(cd "$game" && exec ./qorvel catch.txt > "$work/stdout.txt" 2> "$work/stderr.txt") &
qorvel_pid=$!
finish_answering "no game window after the question"
window=${answer#* }
if [ "${answer%% *}" = box ]; then
  [ ! -s "$work/stdout.txt" ] || fail "a box was printed with a display: $(cat "$work/stdout.txt")"
  expected_stdout=""
else
  grep -q 'Full screen mode?' "$work/stdout.txt" || fail "no start-up question"
  expected_stdout=$(printf 'Program file : catch.txt\n\nFull screen mode?\nThanks for playing!')
fi

# The title screen: its two lines of text, no basket, until Return.
wait_for_shot title 'text_at title 180 && text_at title 240' || fail "no title screen"
[ "$(basket_columns "$work/title.png")" -eq 0 ] || fail "a basket on the title screen"
hold_until Return basket_shown || fail "Return did not start a game"
cp "$work/now.png" "$work/start.png"
start_x=$(basket_left "$work/start.png")

focus_game
xdotool keydown Right
sleep 0.6
xdotool keyup Right
shot right
right_x=$(basket_left "$work/right.png")
[ "$right_x" -gt "$((start_x + 40))" ] || fail "the right arrow did not move the basket ($start_x to $right_x)"

xdotool keydown Left
sleep 0.4
xdotool keyup Left
shot left
left_x=$(basket_left "$work/left.png")
[ "$left_x" -lt "$right_x" ] || fail "the left arrow did not move the basket ($right_x to $left_x)"

# The score line: white text in the top band; stars: their light blue.
text_at left 4 || fail "no score text drawn"
stars=$(convert "$work/left.png" -crop 640x440+0+0 txt:- | grep -ci '80E0FF')
[ "$stars" -gt 0 ] || fail "no stars drawn"

# Five misses end the game and write the high score; the stars fall in a
# few seconds when nobody catches them.
for _ in $(seq 300); do
  [ -s "$game/dt/file0.dat" ] && break
  alive || fail "the game ended early: $(cat "$work/stderr.txt")"
  sleep 0.1
done
[ "$(stat -c %s "$game/dt/file0.dat" 2> /dev/null)" = 4 ] || fail "the high score was not written"

# The game-over screen: "GAME OVER" and no basket; Return plays again.
wait_for_shot over 'text_at over 170' || fail "no game-over screen"
[ "$(basket_columns "$work/over.png")" -eq 0 ] || fail "a basket on the game-over screen"
hold_until Return basket_shown || fail "Return on the game-over screen did not play again"

# Esc ends this game; Esc on the game-over screen quits with the box
# "Thanks for playing!", answered OK. The helper holds its connection before
# the key that leads to the box is pressed.
hold_until Escape basket_gone || fail "Esc did not end the game"
if [ -z "$expected_stdout" ]; then
  start_answering "Qorvel Language" Return
  focus_game
  xdotool keydown Escape
  finish_answering "the last box was not answered"
  xdotool keyup Escape
else
  hold_until Escape '! alive' || fail "Esc on the game-over screen did not quit"
fi
for _ in $(seq 50); do
  alive || break
  sleep 0.1
done
alive && fail "qorvel still runs after its last box"
status=0
wait "$qorvel_pid" || status=$?
qorvel_pid=""
[ "$status" -eq 0 ] || fail "qorvel exited with $status: $(cat "$work/stderr.txt")"
[ "$(cat "$work/stdout.txt")" = "$expected_stdout" ] ||
  fail "standard output was '$(cat "$work/stdout.txt")', not '$expected_stdout'"
echo "demo_test: passed"
