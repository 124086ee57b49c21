// The narrow seam between the language logic and the machine: the game-kit
// operations (kit_*), the desktop services (sys_*), and nothing else. The
// language logic includes only this header; two backends implement it, SDL2
// for real runs (platform/sdl) and a recording fake for tests (platform/fake).
// Text crosses the seam as Shift-JIS bytes; only a backend converts it.
#pragma once

#include <cstdint>

using KitWindow = void*;   // owner of message boxes; nullptr before kit_init
using KitColor = uint32_t; // 0x00RRGGBB, made by kit_color

// --- kit set-up and lifetime -------------------------------------------
void kit_use_direct_input(bool use);      // recorded only: nothing to switch here
void kit_enable_log_file(bool enable);    // recorded only: the kit keeps no log
void kit_set_window_caption(const char* caption);
void kit_set_windowed(bool windowed);     // before kit_init; full screen without it
int kit_init();                           // 0, or -1 when the kit cannot start
void kit_end();
int kit_process_messages();               // nonzero once the window has been closed
KitWindow kit_main_window();

// --- whole-file reading (program file, existence tests of assets) -----------
int kit_file_open(const char* path);       // 0 when it cannot be opened, else a handle
int64_t kit_file_size(const char* path);  // bytes, or -1 on failure
int kit_file_read(void* buffer, int64_t size, int handle);  // -1 on failure
void kit_file_close(int handle);

// --- assets --------------------------------------------------------------
int kit_load_image(const char* path);              // image handle, -1 on failure
int kit_load_sound(const char* path, int buffers); // sound handle, -1 on failure
int kit_create_font(const char* face, int size, int thickness);  // face nullptr: default
void kit_delete_font(int font);

// --- drawing, all of it into the back buffer -----------------------------------
void kit_draw_to_back_buffer();
void kit_clear_screen();
KitColor kit_color(int red, int green, int blue);
// Draws exactly byte_count Shift-JIS bytes from text (no terminator needed).
int kit_draw_text(int x, int y, const char* text, int byte_count, KitColor color, int font,
                  KitColor edge_color, int vertical);
int kit_flip();
int kit_set_screen_mode(int width, int height, int color_bits, int refresh_rate);  // 0 = done
constexpr int BLEND_NONE = 0;
constexpr int BLEND_ALPHA = 1;
void kit_set_blend(int mode, int amount);
void kit_draw_pixel(int x, int y, KitColor color);
// Fills from the near corner (x1, y1) up to, not including, the far corner (x2, y2).
void kit_draw_box(int x1, int y1, int x2, int y2, KitColor color, bool filled);
void kit_draw_image(int x, int y, int image, bool transparent);

// --- keys and mouse ------------------------------------------------------------
int kit_key_down(int scan_code);            // DirectInput scan code; nonzero while held
int kit_mouse_buttons();                    // bit 0 left, bit 1 right
void kit_mouse_position(int* x, int* y);    // screen pixels

// --- sound and music -------------------------------------------------------------
constexpr int PLAY_ONCE = 1;
constexpr int PLAY_LOOP = 3;
void kit_play_sound(int sound, int mode, bool from_start);
void kit_stop_sound(int sound);
void kit_play_music(const char* path, int mode);
void kit_stop_music();

// --- desktop services ---------------------------------------------------------------
constexpr int BOX_OK = 0;        // one OK button
constexpr int BOX_YES_NO = 4;    // Yes and No buttons
constexpr int ANSWER_OK = 1;
constexpr int ANSWER_YES = 6;
constexpr int ANSWER_NO = 7;
// A modal box; text and caption are Shift-JIS. Returns the button pressed.
int sys_message_box(KitWindow owner, const char* text, const char* caption, int buttons);

// The path of the running executable into room bytes (always terminated);
// returns its length, 0 on failure.
int sys_module_path(char* buffer, int room);

// A file system path as box text: the path's characters converted to
// Shift-JIS into room bytes, '?' for each character (or stray byte) that
// Shift-JIS lacks, cut before the first character that does not fit, always
// terminated. Returns the length written. The file keeps its real name; only
// the box shows this.
int sys_path_as_box_text(const char* path, char* out, int room);

// Opening a file for writing, with the two dispositions the cleaned program
// file is written with. Returns a handle, or -1.
constexpr int OPEN_TRUNCATE_EXISTING = 1;  // fails when the file does not exist
constexpr int OPEN_CREATE_NEW = 2;         // fails when the file exists
int sys_create_file(const char* path, int disposition);
int64_t sys_write_file(int handle, const void* data, int64_t size);  // bytes written, -1 on failure
void sys_close_file(int handle);
// Tells the user, in one line on standard error, that the file at path could
// not be created, written whole or positioned, and why: reason is the errno
// value of a failed C library file call, or LAST_FILE_SERVICE_FAILURE for the
// failure of the last sys_create_file or sys_write_file. No box: the language
// shows none here.
constexpr int LAST_FILE_SERVICE_FAILURE = 0;  // no errno value is 0
void sys_report_file_failure(const char* path, int reason = LAST_FILE_SERVICE_FAILURE);

void sys_sleep(int milliseconds);
int64_t sys_time_seconds();   // the current calendar time
