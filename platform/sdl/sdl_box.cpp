// Message boxes and the stop signals that end a run, also while a box is up.
// A box is shown by SDL, which on X draws it in a child process of its own
// and waits for that child. That child is tied to us: it dies with this
// process however this process ends, and a stop signal kills it, so that the
// box goes, SDL returns and the run ends at the next pump. A box that nobody
// can see is printed whole on standard output instead. The text of a shown
// box is broken into lines that fit on the display.
#include <errno.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/platform.h"
#include "platform/sdl/sdl_internal.h"

// Last: with X11 support this brings in Xlib, whose macros (None, Status,
// Bool) would clash with the names above.
#include <SDL_syswm.h>

// --- stop signals ---------------------------------------------------------------
// SIGINT, SIGTERM, SIGHUP (a closed terminal) and SIGQUIT all end the run the
// same way, through the normal teardown, so that the data file's buffered
// cells reach the disk: the handler raises a flag, which the pump and the
// frame wait read, and kills the process of a box that is up. SDL is told to
// leave SIGINT and SIGTERM to us (kit_init), so that one flag covers all four.
// Before kit_init these signals keep their default action: nothing has been
// written then. A signal that was ignored when the kit started (nohup, a
// background job's SIGQUIT) stays ignored. The handler stays after kit_end: a
// signal during the teardown must not cut short the process's exit, which
// writes the data file's buffer out.
static const int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
static bool g_catches[sizeof STOP_SIGNALS / sizeof STOP_SIGNALS[0]];  // our handler is set

// Shared with the process that shows a box, which is forked from this one
// after the flag may have been read: the two stores and loads below, both
// sequentially consistent, make sure that either the handler sees the box's
// process and kills it, or that process sees the flag and leaves at once.
struct StopWatch {
  std::atomic<int> has_stop_signal;  // 1 once a stop signal has come
  std::atomic<pid_t> box_pid;        // the process showing a box; 0 when none
};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free,
              "the handler and the box's process may not wait for a lock");
static StopWatch g_private_watch;                  // when no shared page can be had
static StopWatch* g_watch = &g_private_watch;

// Maps the watch into a page that forked processes share with us, at the
// first call: at kit_init or before a box before it, so the flag never moves
// once a handler may set it.
static void share_watch() {
  static bool has_tried = false;
  if (has_tried) return;
  has_tried = true;
  void* page = mmap(nullptr, sizeof(StopWatch), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS,
                    -1, 0);
  if (page == MAP_FAILED) return;
  g_watch = new (page) StopWatch{{0}, {0}};
}

static void note_stop_signal(int) {
  int saved_errno = errno;
  g_watch->has_stop_signal.store(1);
  pid_t box = g_watch->box_pid.load();
  // The pid stays set until SDL has reaped the box and returned: a killed
  // box that SDL has just reaped cannot have had its pid handed out again
  // in the microseconds before it is cleared.
  if (box > 0) kill(box, SIGKILL);
  errno = saved_errno;
}

void sdl_catch_stop_signals() {
  share_watch();
  g_watch->has_stop_signal.store(0);
  for (size_t i = 0; i < sizeof STOP_SIGNALS / sizeof STOP_SIGNALS[0]; i++) {
    struct sigaction old {};
    if (sigaction(STOP_SIGNALS[i], nullptr, &old) != 0) continue;
    if (old.sa_handler == note_stop_signal && (old.sa_flags & SA_SIGINFO) == 0) {
      g_catches[i] = true;  // a second kit_init
      continue;
    }
    if ((old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = note_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // file and pipe writes are not cut short by it
    g_catches[i] = sigaction(STOP_SIGNALS[i], &action, nullptr) == 0;
  }
}

bool sdl_has_stop_signal() { return g_watch->has_stop_signal.load(std::memory_order_relaxed) != 0; }

// --- the process that shows a box -------------------------------------------------
// SDL forks that process inside SDL_ShowMessageBox (X draws the box there;
// under Wayland it runs a box program). This hook runs in every child forked
// while g_box_parent is set, before SDL's own code goes on there.
static pid_t g_box_parent = 0;  // this process, while SDL_ShowMessageBox runs

static void tie_box_process() {
  if (g_box_parent == 0) return;
  // Our handler would raise the flag in the shared page: a signal sent to
  // the box alone must end the box alone. Its own process group keeps a
  // terminal's Ctrl+C or Ctrl+\ away from it; this process ends it then.
  for (size_t i = 0; i < sizeof STOP_SIGNALS / sizeof STOP_SIGNALS[0]; i++)
    if (g_catches[i]) signal(STOP_SIGNALS[i], SIG_DFL);
  setpgid(0, 0);
  // Killed when this process ends, by SIGKILL too; kept across a box
  // program's exec. A parent that died before the request leaves us with
  // another parent already.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != g_box_parent) _exit(1);
  g_watch->box_pid.store(getpid());
  if (g_watch->has_stop_signal.load() != 0) _exit(1);
}

// Shows the box through SDL with its process tied to us; SDL's result.
static int show_tied_box(const SDL_MessageBoxData* box, int* answer) {
  static bool has_hook = false;
  if (!has_hook) has_hook = pthread_atfork(nullptr, nullptr, tie_box_process) == 0;
  share_watch();
  g_box_parent = getpid();
  int result = sdl_has_stop_signal() ? -1 : SDL_ShowMessageBox(box, answer);
  g_box_parent = 0;
  g_watch->box_pid.store(0);
  return result;
}

// --- long lines -------------------------------------------------------------------

static bool is_utf8_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

static int next_character(const char* text, int at) {
  at++;
  while (is_utf8_continuation(text[at])) at++;
  return at;
}

int sdl_wrap_box_text(const char* text, char* out, int room, int max_width, BoxTextWidth width_of,
                      void* context) {
  if (room <= 0) return 0;
  int length = 0;
  bool is_full = false;
  // Copies text[from, to) and a line break after it if asked. What does not
  // fit into the room is left out, never part of a character, and with it
  // everything after.
  auto emit = [&](int from, int to, bool with_break) {
    if (is_full) return;
    int free_room = room - 1 - length;
    if (to - from + (with_break ? 1 : 0) > free_room) {
      to = from + SDL_min(to - from, free_room);
      while (to > from && is_utf8_continuation(text[to])) to--;
      with_break = false;
      is_full = true;
    }
    std::memcpy(out + length, text + from, static_cast<size_t>(to - from));
    length += to - from;
    if (with_break) out[length++] = '\n';
  };
  int start = 0;
  while (text[start] != '\0' && !is_full) {
    int line_end = start;
    while (text[line_end] != '\0' && text[line_end] != '\n') line_end++;
    while (start < line_end && !is_full &&
           width_of(text + start, line_end - start, context) > max_width) {
      // The longest start of the line that fits, one character at least.
      int cut = next_character(text, start);
      while (cut < line_end) {
        int next = next_character(text, cut);
        if (width_of(text + start, next - start, context) > max_width) break;
        cut = next;
      }
      if (cut >= line_end) break;  // one character is left: it stands alone
      // Break at the blank that follows it or at the last blank within it;
      // the blank becomes the line break. Else break between characters.
      int blank = cut;
      if (text[cut] != ' ') {
        blank = cut - 1;
        while (blank > start && text[blank] != ' ') blank--;
      }
      if (blank > start) {
        emit(start, blank, true);
        start = blank + 1;
      } else {
        emit(start, cut, true);
        start = cut;
      }
    }
    emit(start, line_end, text[line_end] == '\n');
    start = text[line_end] == '\n' ? line_end + 1 : line_end;
  }
  out[length] = '\0';
  return length;
}

// A message is at most about a thousand bytes; a longer text is cut at
// BOX_TEXT_ROOM rather than overrun the room. A CP932 byte becomes at most 3
// UTF-8 bytes.
constexpr int BOX_TEXT_ROOM = 2048;
constexpr int BOX_UTF8_ROOM = BOX_TEXT_ROOM * 3 + 1;

// The font that SDL's X box draws with: the same font set, made in the
// locale that the box's process sets (the one of the environment). Made at
// the first shown box and kept for the run, on a connection of its own.
struct BoxFont {
  bool has_tried = false;
  Display* display = nullptr;
  XFontSet font_set = nullptr;
  int line_height = 0;  // the tallest line the font set can give, in pixels
};
static BoxFont g_box_font;
static const char BOX_FONT_PATTERN[] = "-*-*-medium-r-normal--*-120-*-*-*-*-*-*";

// Sets LC_CTYPE from the environment for its lifetime, as the box's process
// does: X picks a font set's fonts, and reads UTF-8 text, by that locale.
// The language logic runs under the "C" locale and never while one exists.
class EnvironmentCtype {
 public:
  EnvironmentCtype() {
    const char* old = std::setlocale(LC_CTYPE, nullptr);
    std::snprintf(saved_, sizeof saved_, "%s", old != nullptr ? old : "C");
    std::setlocale(LC_CTYPE, "");
  }
  ~EnvironmentCtype() { std::setlocale(LC_CTYPE, saved_); }

 private:
  char saved_[256];
};

static bool open_box_font() {
  if (g_box_font.has_tried) return g_box_font.font_set != nullptr;
  g_box_font.has_tried = true;
  g_box_font.display = XOpenDisplay(nullptr);
  if (g_box_font.display == nullptr) return false;
  char** missing = nullptr;
  int missing_count = 0;
  g_box_font.font_set =
      XCreateFontSet(g_box_font.display, BOX_FONT_PATTERN, &missing, &missing_count, nullptr);
  if (missing != nullptr) XFreeStringList(missing);
  if (g_box_font.font_set == nullptr) {
    XCloseDisplay(g_box_font.display);
    g_box_font.display = nullptr;
    return false;
  }
  g_box_font.line_height = XExtentsOfFontSet(g_box_font.font_set)->max_logical_extent.height;
  return true;
}

static int box_text_width(const char* text, int length, void* context) {
  XRectangle ink, logical;
  Xutf8TextExtents(static_cast<XFontSet>(context), text, length, &ink, &logical);
  return logical.width;
}

// How wide the box may be for it to lie on the display. SDL centres a box on
// the first display when it has no owner. With an owner it puts the box's
// left edge at the owner's x within its parent plus half of the owner's width
// less the box's, and counts that from the owner's own origin: so the box's
// centre lies right of the owner's by the owner's x within its parent (the
// frame's border under a window manager, the whole x without one). A margin
// is left for a window manager's frame around the box.
static int widest_box(SDL_Window* owner) {
  constexpr int FRAME_MARGIN = 16;
  Display* display = g_box_font.display;
  SDL_Rect bounds{0, 0, 0, 0};
  int doubled_centre = 0;
  if (owner != nullptr) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    XWindowAttributes attributes;
    int origin_x = 0, origin_y = 0;
    Window child = 0;
    if (!SDL_GetWindowWMInfo(owner, &info) || info.subsystem != SDL_SYSWM_X11 ||
        XGetWindowAttributes(display, info.info.x11.window, &attributes) == 0 ||
        !XTranslateCoordinates(display, info.info.x11.window, attributes.root, 0, 0, &origin_x,
                               &origin_y, &child) ||
        SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(owner), &bounds) != 0)
      return 0;
    doubled_centre = 2 * (origin_x + attributes.x) + attributes.width;
  } else {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || SDL_GetDisplayBounds(0, &bounds) != 0)
      bounds = {0, 0, DisplayWidth(display, DefaultScreen(display)), 0};
    doubled_centre = 2 * bounds.x + bounds.w;
  }
  int left_room = doubled_centre - 2 * bounds.x;
  int right_room = 2 * (bounds.x + bounds.w) - doubled_centre;
  return SDL_min(left_room, right_room) - 2 * FRAME_MARGIN;
}

// The box's text (UTF-8) with its long lines broken to fit on the display;
// the text itself when it cannot be measured.
static const char* fitted_box_text(const char* text, SDL_Window* owner) {
  // A break inserted between characters adds a byte: at most one per byte.
  static char wrapped[2 * BOX_UTF8_ROOM];
  EnvironmentCtype ctype;
  if (!open_box_font()) return text;
  int widest = widest_box(owner);
  if (widest <= 0) return text;
  // SDL indents the text, on both sides, by the line height plus 2.
  int max_width = widest - 2 * (g_box_font.line_height + 2);
  sdl_wrap_box_text(text, wrapped, sizeof wrapped, max_width, box_text_width, g_box_font.font_set);
  return wrapped;
}

// --- showing and printing ------------------------------------------------------------

static bool is_headless_driver(const char* driver) {
  return driver == nullptr || SDL_strcasecmp(driver, "offscreen") == 0 ||
         SDL_strcasecmp(driver, "dummy") == 0;
}

// The video driver that boxes go through: the one in use, or for a box
// before kit_init the one SDL picks now. Empty when there is none.
static const char* box_driver() {
  static char probed[32];
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr ? driver : "";
  }
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  sdl_choose_video_driver();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return "";
  const char* driver = SDL_GetCurrentVideoDriver();
  std::snprintf(probed, sizeof probed, "%s", driver != nullptr ? driver : "");
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return probed;
}

// Writes all of data to standard output, through signals and partial writes:
// a box line is never cut. Gives up only when the output is gone.
static void write_whole(const char* data, size_t size) {
  while (size > 0) {
    ssize_t written = write(STDOUT_FILENO, data, size);
    if (written > 0) {
      data += written;
      size -= static_cast<size_t>(written);
    } else if (written < 0 && errno == EAGAIN) {
      pollfd ready{STDOUT_FILENO, POLLOUT, 0};
      poll(&ready, 1, -1);
    } else if (written == 0 || errno != EINTR) {
      return;  // the reader has gone, or there is no standard output
    }
  }
}

// A box nobody can see: its exact bytes go to standard output, one line each,
// so that scripts and tests read what a person would have read.
static void print_box(const char* text) {
  static char line[BOX_TEXT_ROOM + 1];  // one write for the common line
  size_t length = std::strlen(text);
  if (length < sizeof line) {
    std::memcpy(line, text, length);
    line[length] = '\n';
    write_whole(line, length + 1);
  } else {
    write_whole(text, length);
    write_whole("\n", 1);
  }
}

// Said once, on standard error, when a box could not be shown on a display
// that a person sees: started from a desktop menu, nobody reads standard
// output, and nothing else would tell why no box came and the program went on.
static void note_unshown_boxes(const char* why) {
  static bool has_noted = false;
  if (has_noted) return;
  has_noted = true;
  std::fprintf(stderr,
               "qorvel: cannot show message boxes here (%s); their texts go to standard "
               "output instead, answered OK, or No to the full-screen question\n",
               why);
}

int sys_message_box(KitWindow owner, const char* text, const char* caption, int buttons) {
  // The answer of the Escape button, also the answer of a box closed
  // without a button, of a printed box, and of every box after a stop
  // signal, which is neither shown nor printed: the run ends at the next pump.
  const int escape_answer = buttons == BOX_YES_NO ? ANSWER_NO : ANSWER_OK;
  if (sdl_has_stop_signal()) return escape_answer;
  const char* driver = box_driver();
  g_kit.is_headless = is_headless_driver(*driver != '\0' ? driver : nullptr);
  if (g_kit.is_headless) {
    print_box(text);
    return escape_answer;
  }

  constexpr int CAPTION_ROOM = 256;
  static char text_utf8[BOX_UTF8_ROOM];
  static char caption_utf8[CAPTION_ROOM * 3 + 1];
  int text_length = static_cast<int>(strnlen(text, BOX_TEXT_ROOM));
  sdl_sjis_to_utf8(text, text_length, text_utf8, sizeof text_utf8);
  int caption_length = static_cast<int>(strnlen(caption, CAPTION_ROOM));
  sdl_sjis_to_utf8(caption, caption_length, caption_utf8, sizeof caption_utf8);

  const SDL_MessageBoxButtonData ok_button[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
       ANSWER_OK, "OK"}};
  const SDL_MessageBoxButtonData yes_no_buttons[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, ANSWER_YES, "Yes"},
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, ANSWER_NO, "No"}};
  SDL_MessageBoxData box{};
  box.flags = SDL_MESSAGEBOX_INFORMATION;
  box.window = static_cast<SDL_Window*>(owner);
  box.title = caption_utf8;
  // Only X boxes are measured: another driver's box lays its text out itself.
  box.message = SDL_strcasecmp(driver, "x11") == 0 ? fitted_box_text(text_utf8, box.window)
                                                   : text_utf8;
  if (buttons == BOX_YES_NO) {
    box.numbuttons = 2;
    box.buttons = yes_no_buttons;
  } else {
    box.numbuttons = 1;
    box.buttons = ok_button;
  }
  int answer = -1;
  if (show_tied_box(&box, &answer) != 0) {
    if (sdl_has_stop_signal()) return escape_answer;  // the handler took the box away
    note_unshown_boxes(SDL_GetError());
    print_box(text);
    return escape_answer;
  }
  if (answer != ANSWER_YES && answer != ANSWER_NO && answer != ANSWER_OK) answer = escape_answer;
  return answer;
}
