// What the units of the SDL2 backend share: the window, the renderer and the
// back buffer texture, the pumping of events, the blending in force, the
// Shift-JIS conversion, the stop signals, the audio unit's start and end,
// and what the headers of images and sounds tell and their decoding costs.
// Nothing outside platform/sdl (and the backend's own tests) includes this
// header.
#pragma once

#include <SDL.h>

#include <cstdint>

struct SdlKit {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* back_buffer = nullptr;  // the persistent screen all drawing goes to
  int width = 640, height = 480;       // the screen's size in pixels
  bool windowed = false;               // set before kit_init
  bool has_closed = false;             // the window was closed; kept until reported
  bool is_headless = false;            // boxes print to standard output
  Uint8 blend_alpha = 255;             // opacity of later drawing; 255 = opaque
  bool is_blending = false;            // BLEND_ALPHA in force
};

extern SdlKit g_kit;

// Chooses the video drivers that SDL may try, once, before SDL's video first
// starts (the kit's start, or a box before it); the user's SDL_VIDEODRIVER
// wins.
void sdl_choose_video_driver();

// Drains SDL's event queue, refreshing the keyboard and mouse state and
// noting a close of the window in g_kit.has_closed.
void sdl_pump_events();

// The stop signals (sdl_box.cpp): SIGINT, SIGTERM, SIGHUP and SIGQUIT raise a
// flag from kit_init on (one that was ignored at start stays ignored), and
// take a message box that is up away. The flag is kept for the rest of the run.
void sdl_catch_stop_signals();
bool sdl_has_stop_signal();

// The audio unit (sdl_audio.cpp): opens the mixer when an audio device can be
// had (false: the run goes on silent) and closes it at the end. kit_init only
// allows the opening: the device is opened at the first sound or music, so a
// program without either never pays for opening and closing it.
bool sdl_audio_open();
void sdl_audio_allow();
void sdl_audio_close();

// Converts count bytes of CP932 text to UTF-8 into out (room bytes, always
// terminated); a byte sequence that is not CP932 becomes '?'. Returns the
// length written.
int sdl_sjis_to_utf8(const char* text, int count, char* out, int room);

// Notes one drawing queued with the renderer (sdl_draw.cpp); every so many,
// SDL's queue is run, so that drawing without a flip keeps memory bounded.
void sdl_count_drawing();

// The largest texture the renderer takes, in pixels on each side.
void sdl_max_texture_size(int* width, int* height);

// What an image file's header tells before anything is decoded
// (sdl_image_size.cpp).
enum class ImageHeader {
  SIZE,         // the pixel size that decoding gives, in *width and *height
  NO_IMAGE,     // unreadable, of no kind SDL_image decodes, or a header cut short
  SIZE_UNTOLD,  // an image of a kind whose size only its decoder finds
};
ImageHeader sdl_image_header_size(const char* path, int64_t* width, int64_t* height);
// The same for a file already open, read from its start.
ImageHeader sdl_image_header_size_rw(SDL_RWops* file, int64_t* width, int64_t* height);

// What a sound file's header tells before anything is decoded
// (sdl_sound_size.cpp): its length in sample frames at its own rate.
enum class SoundHeader {
  LENGTH,         // *frames sample frames at *rate frames a second
  NO_SOUND,       // unreadable, of no kind the mixer decodes, or a header cut short
  LENGTH_UNTOLD,  // a sound of a kind whose length only its decoder finds
};
SoundHeader sdl_sound_header_length(SDL_RWops* file, int64_t* frames, int64_t* rate);

// The cost of the preloaded assets (sdl_asset_budget.cpp). An image or a
// sound effect is measured from its header before it is decoded: one whose
// decoded size passes its limit is refused, and all that are kept together
// stay within ASSET_TOTAL_BYTES. Sizes count decoded bytes: 4 a pixel for an
// image, the device's frames for a sound.
constexpr int64_t MAX_IMAGE_BYTES = int64_t{64} << 20;
constexpr int64_t MAX_SOUND_BYTES = int64_t{64} << 20;
constexpr int64_t ASSET_TOTAL_BYTES = int64_t{2} << 30;
// Takes bytes out of what is left of the total for the file at path; false,
// with a line on standard error that names the file, when they do not fit.
bool sdl_reserve_asset(const char* path, int64_t bytes);
// Gives back what sdl_reserve_asset took.
void sdl_release_asset(int64_t bytes);
// Says on standard error that the file at path is not loaded and why:
// "qorvel: <path>: <why>; not loaded".
void sdl_refuse_asset(const char* path, const char* why_format, ...)
    SDL_PRINTF_VARARG_FUNC(2);

// The image table (sdl_images.cpp). The texture to draw for a handle of
// kit_load_image, waiting for its decoding when that is still under way;
// nullptr when the handle has no picture.
SDL_Texture* sdl_image_texture(int image);
// Called on every change of the screen size: the caller then loads every
// image again, and those whose files are unchanged keep their textures. An
// image that was not loaded again since the change before is released.
void sdl_images_screen_changed();

// Releases every image, font and cached text; kit_end calls these before the
// renderer goes. Releasing the images also stops their decoding threads.
void sdl_release_images();
void sdl_release_fonts();
// Has the drawing forget what it knew of the renderer; kit_end calls it once
// the renderer is gone.
void sdl_forget_renderer();

// The rectangle of an outer area (a window or its pixels) that a screen of
// w x h shows in: as large as fits, in proportion, centred.
SDL_Rect sdl_fit_rect(int outer_w, int outer_h, int w, int h);

// Maps a point of an outer area back to the screen's pixels through
// sdl_fit_rect; a point outside the picture maps outside 0..w-1, 0..h-1.
void sdl_outer_to_screen(int outer_w, int outer_h, int w, int h, int ox, int oy, int* x, int* y);

// --- for tests ---------------------------------------------------------------
// The width in pixels that a box draws length bytes of UTF-8 text with.
using BoxTextWidth = int (*)(const char* text, int length, void* context);
// Copies a box's UTF-8 text into out (room bytes, always terminated) with
// every line that is wider than max_width broken into lines that are not:
// at a blank where the line has one in reach (the blank becomes the break),
// else between two characters, never within one; a single character wider
// than max_width stands alone. The text's own line breaks stay. Returns the
// length written; what does not fit into the room is left out.
int sdl_wrap_box_text(const char* text, char* out, int room, int max_width, BoxTextWidth width_of,
                      void* context);
// Copies the back buffer into pixels (width * height entries of 0x00RRGGBB,
// row by row). Returns false when there is no back buffer or it cannot be read.
bool sdl_read_back_buffer(uint32_t* pixels, int room);
// The SDL scancode that a DirectInput scan code is read from; 0 when unknown.
SDL_Scancode sdl_scancode_of(int scan_code);
// The font behind a handle of kit_create_font; nullptr when there is none.
typedef struct _TTF_Font TTF_Font;
TTF_Font* sdl_font(int handle);
// How many pixels above its y kit_draw_text puts a text of that font; 0 when
// there is no such font.
int sdl_font_raise(int handle);
// The pixels that the textures of the text cache hold together.
int64_t sdl_text_cache_pixels();
// The total that the assets may take, in place of ASSET_TOTAL_BYTES (and
// back with it), and the bytes they take now.
void sdl_set_asset_total(int64_t bytes);
int64_t sdl_asset_bytes();
// How many threads decode images; 0 before the first image is loaded.
int sdl_image_decoders();
