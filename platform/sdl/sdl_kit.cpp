// The kit's lifetime on SDL2: the window, the renderer and the back buffer,
// events, flipping, the screen size, keys and mouse, and the desktop services
// (the executable's path, files, sleeping, the clock; boxes are sdl_box.cpp's).
// Everything is drawn into the back buffer texture; a flip copies it into the
// window, one to one in a window and scaled in proportion in full screen.
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/platform.h"
#include "platform/posix/posix_files.h"
#include "platform/sdl/sdl_internal.h"

// Last: with X11 support this brings in Xlib and its macros.
#include <SDL_syswm.h>

SdlKit g_kit;

static char g_window_caption[256] = "";
static bool g_uses_direct_input = false;  // kept only: input comes from SDL
static bool g_writes_log_file = false;    // kept only: the kit writes no log

void kit_use_direct_input(bool use) { g_uses_direct_input = use; }
void kit_enable_log_file(bool enable) { g_writes_log_file = enable; }

void kit_set_window_caption(const char* caption) {
  std::snprintf(g_window_caption, sizeof g_window_caption, "%s", caption);
  if (g_kit.window != nullptr) {
    char utf8[sizeof g_window_caption * 3];
    sdl_sjis_to_utf8(g_window_caption, static_cast<int>(std::strlen(g_window_caption)), utf8,
                     sizeof utf8);
    SDL_SetWindowTitle(g_kit.window, utf8);
  }
}

void kit_set_windowed(bool windowed) { g_kit.windowed = windowed; }

KitWindow kit_main_window() { return g_kit.window; }

static SDL_Texture* create_screen_texture(int width, int height) {
  SDL_Texture* texture = SDL_CreateTexture(g_kit.renderer, SDL_PIXELFORMAT_ARGB8888,
                                           SDL_TEXTUREACCESS_TARGET, width, height);
  if (texture == nullptr) return nullptr;
  // The buffer's own alpha never shows: it is copied opaque, pixel for pixel.
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
  return texture;
}

static void fail_init(const char* what) {
  std::fprintf(stderr, "qorvel: cannot start: %s: %s\n", what, SDL_GetError());
  if (g_kit.renderer != nullptr) SDL_DestroyRenderer(g_kit.renderer);
  if (g_kit.window != nullptr) SDL_DestroyWindow(g_kit.window);
  g_kit.renderer = nullptr;
  g_kit.window = nullptr;
  SDL_Quit();
}

// True once the window has been closed or a stop signal has come; both are
// kept for the rest of the run, so a close seen anywhere (a pump, a flip, a
// frame wait) is reported by the next kit_process_messages.
static bool has_stopped() {
  if (sdl_has_stop_signal()) g_kit.has_closed = true;
  return g_kit.has_closed;
}

// --- the video driver -----------------------------------------------------------
// SDL tries its video drivers in turn until one answers. Its Wayland driver
// connects through a library that prints an error line of its own when it
// has no place to find a compositor: no WAYLAND_SOCKET, no WAYLAND_DISPLAY
// given as a path, and no XDG_RUNTIME_DIR to look for one in. Nothing could
// answer there, so it is left out of the list, which otherwise keeps SDL's
// own order: the X display, the console, then the headless fallback. A
// driver that the user names in SDL_VIDEODRIVER is taken as it is.
static bool may_reach_wayland() {
  const char* socket = SDL_getenv("WAYLAND_SOCKET");
  const char* display = SDL_getenv("WAYLAND_DISPLAY");
  const char* runtime_dir = SDL_getenv("XDG_RUNTIME_DIR");
  return socket != nullptr || (display != nullptr && display[0] == '/') ||
         (runtime_dir != nullptr && runtime_dir[0] == '/');
}

void sdl_choose_video_driver() {
  static bool has_chosen = false;
  if (has_chosen) return;
  has_chosen = true;
  if (SDL_getenv("SDL_VIDEODRIVER") != nullptr || may_reach_wayland()) return;
  char drivers[256] = "";
  int length = 0;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); i++) {
    const char* name = SDL_GetVideoDriver(i);
    if (name == nullptr || SDL_strcasecmp(name, "wayland") == 0) continue;
    int written = std::snprintf(drivers + length, sizeof drivers - length, "%s%s",
                                length > 0 ? "," : "", name);
    if (written < 0 || length + written >= static_cast<int>(sizeof drivers)) break;
    length += written;
  }
  // A hint, which SDL reads in the variable's place, leaves the process's
  // environment as the user set it.
  if (length > 0) SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers);
}

// --- full screen -----------------------------------------------------------------
// On X a window becomes full screen only when a window manager makes it so.
// SDL asks the manager, and from then on takes the window for the desktop's
// size; without a manager (a bare X session, a kiosk, Xvfb), or with one that
// knows no full-screen state, the window keeps the size it was made with,
// and the picture, fitted to a size the window never got, showed cropped
// and enlarged. Such a window is made a plain one again before it is shown,
// so that the size SDL gives for it is its real size; the run still treats
// it as full screen: the picture is fitted to it in proportion, and a change
// of the screen size leaves the window's size alone.

#if defined(SDL_VIDEO_DRIVER_X11)
static int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// The first item of a property of window, or 0 when it has none.
static unsigned long first_item(Display* display, Window window, const char* property,
                                Atom type) {
  Atom actual_type = 0;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  unsigned long item = 0;
  if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 1, False,
                         type, &actual_type, &format, &count, &remaining, &data) == Success &&
      data != nullptr && count > 0 && format == 32)
    item = reinterpret_cast<unsigned long*>(data)[0];
  if (data != nullptr) XFree(data);
  return item;
}

// True when the property of window lists the atom named name.
static bool lists_atom(Display* display, Window window, const char* property,
                       const char* name) {
  Atom wanted = XInternAtom(display, name, False);
  Atom actual_type = 0;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  bool is_listed = false;
  if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 4096,
                         False, XA_ATOM, &actual_type, &format, &count, &remaining,
                         &data) == Success &&
      data != nullptr && format == 32) {
    const Atom* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count && !is_listed; i++) is_listed = atoms[i] == wanted;
  }
  if (data != nullptr) XFree(data);
  return is_listed;
}
#endif

// False when the window is on an X display whose window manager cannot make
// it full screen: a running manager names a check window on the root, which
// names itself in turn (a manager that has ended leaves the root's name
// behind), and lists the full-screen state among those it supports.
static bool window_manager_fills_screen(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
  Display* display = info.info.x11.display;
  Window root = DefaultRootWindow(display);
  // The check window that the root names may be gone: a read of it must not
  // end the process through Xlib's default error handler.
  XSync(display, False);
  int (*old_handler)(Display*, XErrorEvent*) = XSetErrorHandler(ignore_x_error);
  Window check = first_item(display, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
  bool fills = check != 0 &&
               first_item(display, check, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW) == check &&
               lists_atom(display, root, "_NET_SUPPORTED", "_NET_WM_STATE_FULLSCREEN");
  XSync(display, False);
  XSetErrorHandler(old_handler);
  return fills;
#else
  (void)window;
  return true;
#endif
}

static void present_back_buffer();

int kit_init() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the stop signals are ours (sdl_box.cpp)
  sdl_choose_video_driver();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    fail_init("video");
    return -1;
  }
  g_kit.width = 640;
  g_kit.height = 480;
  g_kit.has_closed = false;
  g_kit.is_blending = false;
  g_kit.blend_alpha = 255;

  char caption[sizeof g_window_caption * 3];
  sdl_sjis_to_utf8(g_window_caption, static_cast<int>(std::strlen(g_window_caption)), caption,
                   sizeof caption);
  // Hidden until the renderer is made: a renderer that draws through OpenGL
  // replaces the window with one of its own, and a window shown at once
  // flashed on the desktop and vanished before the real one came.
  Uint32 flags = SDL_WINDOW_HIDDEN | (g_kit.windowed ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  g_kit.window = SDL_CreateWindow(caption, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  g_kit.width, g_kit.height, flags);
  if (g_kit.window == nullptr) {
    fail_init("window");
    return -1;
  }
  if (!g_kit.windowed && !window_manager_fills_screen(g_kit.window))
    SDL_SetWindowFullscreen(g_kit.window, 0);
  g_kit.renderer = SDL_CreateRenderer(g_kit.window, -1, SDL_RENDERER_TARGETTEXTURE);
  if (g_kit.renderer == nullptr) {
    g_kit.renderer =
        SDL_CreateRenderer(g_kit.window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
  }
  if (g_kit.renderer == nullptr) {
    fail_init("renderer");
    return -1;
  }
  SDL_ShowWindow(g_kit.window);
  g_kit.back_buffer = create_screen_texture(g_kit.width, g_kit.height);
  if (g_kit.back_buffer == nullptr) {
    fail_init("back buffer");
    return -1;
  }
  SDL_SetRenderTarget(g_kit.renderer, g_kit.back_buffer);
  SDL_SetRenderDrawColor(g_kit.renderer, 0, 0, 0, 255);
  SDL_RenderClear(g_kit.renderer);
  // The new window shows its black screen at once. This first swap matters:
  // the software GL that SDL renders with on an X display without a GPU sizes
  // the window's buffers when it first draws there and reads the window's
  // size again only after a swap. A program that changes the screen size
  // before its first flip would otherwise have that flip drawn into buffers
  // of the old size: the top-left part of the window showing the picture's
  // bottom rows, the rest black.
  present_back_buffer();

  // Images and text are optional: without them nothing loads or draws.
  IMG_Init(IMG_INIT_PNG);
  if (TTF_Init() != 0) std::fprintf(stderr, "qorvel: no text: %s\n", TTF_GetError());
  sdl_audio_allow();  // opened at the first sound or music; without a device, silent
  sdl_catch_stop_signals();
  return 0;
}

void kit_end() {
  sdl_audio_close();
  sdl_release_fonts();
  sdl_release_images();
  if (TTF_WasInit()) TTF_Quit();
  IMG_Quit();
  if (g_kit.back_buffer != nullptr) SDL_DestroyTexture(g_kit.back_buffer);
  if (g_kit.renderer != nullptr) SDL_DestroyRenderer(g_kit.renderer);
  if (g_kit.window != nullptr) SDL_DestroyWindow(g_kit.window);
  g_kit.back_buffer = nullptr;
  g_kit.renderer = nullptr;
  g_kit.window = nullptr;
  sdl_forget_renderer();
  SDL_Quit();
}

void sdl_pump_events() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (event.type == SDL_QUIT ||
        (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
      g_kit.has_closed = true;
    }
  }
}

// The statement loop asks after every 101st statement, a few hundred
// nanoseconds apart, while fetching events costs far more than that even when
// none is pending (microseconds under X11). So events are fetched at most once
// per tick of the coarse clock, a few milliseconds: a close or a key still
// shows within a tick, well inside one frame.
int kit_process_messages() {
  if (g_kit.window != nullptr) {
    static timespec last_pump;
    timespec now;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    if (now.tv_nsec != last_pump.tv_nsec || now.tv_sec != last_pump.tv_sec) {
      last_pump = now;
      sdl_pump_events();
    }
  }
  return has_stopped() ? 1 : 0;
}

SDL_Rect sdl_fit_rect(int outer_w, int outer_h, int w, int h) {
  SDL_Rect rect{0, 0, outer_w, outer_h};
  if (outer_w <= 0 || outer_h <= 0 || w <= 0 || h <= 0) return rect;
  // Compare outer_w / w with outer_h / h without division; 64 bits because
  // both products can pass 2^31 for large screens.
  if (static_cast<int64_t>(outer_w) * h > static_cast<int64_t>(outer_h) * w) {
    rect.w = static_cast<int>(static_cast<int64_t>(outer_h) * w / h);
    rect.x = (outer_w - rect.w) / 2;
  } else {
    rect.h = static_cast<int>(static_cast<int64_t>(outer_w) * h / w);
    rect.y = (outer_h - rect.h) / 2;
  }
  if (rect.w < 1) rect.w = 1;
  if (rect.h < 1) rect.h = 1;
  return rect;
}

// a / b rounded down (b > 0), so that the mapping below stays monotonic on
// both sides of the picture's edge: the pixel left of it is -1, not 0.
static int64_t floor_div(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

static int clamp_to_int(int64_t v) {
  return static_cast<int>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}

void sdl_outer_to_screen(int outer_w, int outer_h, int w, int h, int ox, int oy, int* x, int* y) {
  SDL_Rect rect = sdl_fit_rect(outer_w, outer_h, w, h);
  // An empty outer area (a window of no size) has no scale: pass the point on.
  if (rect.w <= 0 || rect.h <= 0) {
    *x = ox;
    *y = oy;
    return;
  }
  // Points outside the picture map outside the screen's range: a pointer
  // left of the window gives a negative x, past its right edge an x of w or
  // more, as client coordinates do.
  *x = clamp_to_int(floor_div((static_cast<int64_t>(ox) - rect.x) * w, rect.w));
  *y = clamp_to_int(floor_div((static_cast<int64_t>(oy) - rect.y) * h, rect.h));
}

// Shows the back buffer in the window: one to one in a window, in proportion
// in full screen, black around it. Drawing goes back to the back buffer after.
static void present_back_buffer() {
  SDL_SetRenderTarget(g_kit.renderer, nullptr);
  int out_w = 0, out_h = 0;
  SDL_GetRendererOutputSize(g_kit.renderer, &out_w, &out_h);
  SDL_SetRenderDrawColor(g_kit.renderer, 0, 0, 0, 255);
  SDL_RenderClear(g_kit.renderer);
  SDL_Rect target = sdl_fit_rect(out_w, out_h, g_kit.width, g_kit.height);
  SDL_RenderCopy(g_kit.renderer, g_kit.back_buffer, nullptr, &target);
  SDL_RenderPresent(g_kit.renderer);
  SDL_SetRenderTarget(g_kit.renderer, g_kit.back_buffer);
}

int kit_flip() {
  if (g_kit.renderer == nullptr) return -1;
  present_back_buffer();
  // A game reads its keys once a frame: keep their state fresh here.
  sdl_pump_events();
  return 0;
}

// Gives the window a new client size. A window that stood centred on its
// display (where it opens) is centred again for the new size; one that was
// moved keeps its top-left corner, as a resize does by itself.
static void resize_window(int width, int height) {
  int old_w = 0, old_h = 0, x = 0, y = 0;
  SDL_GetWindowSize(g_kit.window, &old_w, &old_h);
  SDL_GetWindowPosition(g_kit.window, &x, &y);
  int display = SDL_GetWindowDisplayIndex(g_kit.window);
  SDL_Rect bounds{};
  bool was_centred = display >= 0 && SDL_GetDisplayBounds(display, &bounds) == 0 &&
                     x == bounds.x + (bounds.w - old_w) / 2 &&
                     y == bounds.y + (bounds.h - old_h) / 2;
  SDL_SetWindowSize(g_kit.window, width, height);
  if (was_centred)
    SDL_SetWindowPosition(g_kit.window, SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                          SDL_WINDOWPOS_CENTERED_DISPLAY(display));
}

int kit_set_screen_mode(int width, int height, int color_bits, int refresh_rate) {
  (void)color_bits;    // always 32-bit colour
  (void)refresh_rate;  // the display's own rate
  if (g_kit.renderer == nullptr || width < 1 || height < 1) return -1;
  int max_w = 0, max_h = 0;
  sdl_max_texture_size(&max_w, &max_h);
  if (width > max_w || height > max_h) return -1;
  SDL_Texture* screen = create_screen_texture(width, height);
  if (screen == nullptr) return -1;

  // The old picture stays where it fits; the rest starts black.
  SDL_SetRenderTarget(g_kit.renderer, screen);
  SDL_SetRenderDrawColor(g_kit.renderer, 0, 0, 0, 255);
  SDL_RenderClear(g_kit.renderer);
  SDL_Rect kept{0, 0, SDL_min(width, g_kit.width), SDL_min(height, g_kit.height)};
  SDL_RenderCopy(g_kit.renderer, g_kit.back_buffer, &kept, &kept);
  SDL_DestroyTexture(g_kit.back_buffer);
  g_kit.back_buffer = screen;
  g_kit.width = width;
  g_kit.height = height;
  if (g_kit.windowed) resize_window(width, height);
  // The caller loads every image again; the textures outlive the old screen,
  // so those whose files are unchanged are kept rather than decoded again.
  sdl_images_screen_changed();
  return 0;
}

// --- keys and mouse ---------------------------------------------------------

struct KeyMapping {
  int scan_code;      // DirectInput numbering, as programs name keys
  SDL_Scancode sdl;   // where SDL keeps that key's state
};

// Every key that the system reads.
static const KeyMapping KEY_TABLE[] = {
    {0x01, SDL_SCANCODE_ESCAPE}, {0x0F, SDL_SCANCODE_TAB},    {0x1C, SDL_SCANCODE_RETURN},
    {0x1D, SDL_SCANCODE_LCTRL},  {0x2A, SDL_SCANCODE_LSHIFT}, {0x36, SDL_SCANCODE_RSHIFT},
    {0x39, SDL_SCANCODE_SPACE},  {0x9D, SDL_SCANCODE_RCTRL},  {0xC8, SDL_SCANCODE_UP},
    {0xCB, SDL_SCANCODE_LEFT},   {0xCD, SDL_SCANCODE_RIGHT},  {0xD0, SDL_SCANCODE_DOWN},
};

SDL_Scancode sdl_scancode_of(int scan_code) {
  for (const KeyMapping& key : KEY_TABLE)
    if (key.scan_code == scan_code) return key.sdl;
  return SDL_SCANCODE_UNKNOWN;
}

int kit_key_down(int scan_code) {
  SDL_Scancode sdl = sdl_scancode_of(scan_code);
  if (sdl == SDL_SCANCODE_UNKNOWN || g_kit.window == nullptr) return 0;
  return SDL_GetKeyboardState(nullptr)[sdl] ? 1 : 0;
}

int kit_mouse_buttons() {
  if (g_kit.window == nullptr) return 0;
  Uint32 state = SDL_GetMouseState(nullptr, nullptr);
  return ((state & SDL_BUTTON_LMASK) ? 1 : 0) | ((state & SDL_BUTTON_RMASK) ? 2 : 0);
}

// Where the pointer is, in pixels of the window's client area, while it is
// outside the window: SDL then keeps its last position inside, and its global
// position is a cache that X may never refresh, so X is asked directly.
// False when that cannot be done (not X, or the pointer is on another screen).
static bool query_pointer_outside(int* x, int* y) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(g_kit.window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  Window root = 0, child = 0;
  int root_x = 0, root_y = 0;
  unsigned int buttons = 0;
  return XQueryPointer(info.info.x11.display, info.info.x11.window, &root, &child, &root_x,
                       &root_y, x, y, &buttons) != 0;
#else
  (void)x;
  (void)y;
  return false;
#endif
}

void kit_mouse_position(int* x, int* y) {
  *x = 0;
  *y = 0;
  if (g_kit.window == nullptr) return;
  int wx = 0, wy = 0, ww = 0, wh = 0;
  // Inside the window, or dragging out of it (SDL then keeps the pointer
  // captured), the events give the position, unclamped.
  if (SDL_GetMouseFocus() == g_kit.window || !query_pointer_outside(&wx, &wy))
    SDL_GetMouseState(&wx, &wy);
  SDL_GetWindowSize(g_kit.window, &ww, &wh);
  sdl_outer_to_screen(ww, wh, g_kit.width, g_kit.height, wx, wy, x, y);
}

// --- files ---------------------------------------------------------------------

int kit_file_open(const char* path) { return posix_file_open(path); }
int64_t kit_file_size(const char* path) { return posix_file_size(path); }
int kit_file_read(void* buffer, int64_t size, int handle) {
  return posix_file_read(buffer, size, handle);
}
void kit_file_close(int handle) { posix_file_close(handle); }

int sys_create_file(const char* path, int disposition) {
  return posix_create_file(path, disposition);
}
int64_t sys_write_file(int handle, const void* data, int64_t size) {
  return posix_write_file(handle, data, size);
}
void sys_close_file(int handle) { posix_close_file(handle); }
void sys_report_file_failure(const char* path, int reason) {
  std::fprintf(stderr, "qorvel: cannot write %s: %s\n", path, posix_file_failure(reason));
}
int sys_module_path(char* buffer, int room) { return posix_module_path(buffer, room); }
int sys_path_as_box_text(const char* path, char* out, int room) {
  return posix_path_as_box_text(path, out, room);
}

static int64_t monotonic_ns() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The frame wait keeps its length, but a window close or a stop signal
// during it ends it at once, and every later wait of the run is skipped, so
// that the run ends at the next pump instead of after the waits of up to 101
// statements. Events are fetched every 10 ms of the wait; a signal cuts the
// slice short, since a sleep is never resumed after a signal handler.
void sys_sleep(int milliseconds) {
  if (milliseconds <= 0) return;
  constexpr int64_t SLICE_NS = 10 * 1000000;
  const int64_t deadline = monotonic_ns() + static_cast<int64_t>(milliseconds) * 1000000;
  for (;;) {
    if (g_kit.window != nullptr) sdl_pump_events();
    if (has_stopped()) return;
    int64_t now = monotonic_ns();
    if (now >= deadline) return;
    int64_t slice_end = SDL_min(now + SLICE_NS, deadline);
    timespec until{static_cast<time_t>(slice_end / 1000000000),
                   static_cast<long>(slice_end % 1000000000)};
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
  }
}

int64_t sys_time_seconds() { return static_cast<int64_t>(std::time(nullptr)); }
