// The recording fake of every platform operation.
#include "platform/fake/fake_platform.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "platform/posix/posix_files.h"

static FakePlatform g_fake;

FakePlatform& fake() { return g_fake; }

// Assigning a default FakePlatform clears the record, the boxes and every setting in one step.
void fake_reset() { g_fake = FakePlatform(); }

// compare(0, prefix.size(), prefix) matches only calls that begin with the prefix, and a shorter
// call never matches. So "draw" counts draw_text, draw_box, draw_pixel, draw_image and
// draw_to_back_buffer alike, and an empty prefix counts every call.
int FakePlatform::count(const std::string& prefix) const {
  int n = 0;
  for (const std::string& c : calls) n += c.compare(0, prefix.size(), prefix) == 0;
  return n;
}

std::vector<std::string> FakePlatform::with_prefix(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const std::string& c : calls)
    if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
  return out;
}

static void record(const char* format, ...) __attribute__((format(printf, 1, 2)));
static void record(const char* format, ...) {
  // Once max_calls lines are held, later calls go unrecorded, but their other effects still
  // happen: pumps still grows and boxes still fill.
  if (g_fake.calls.size() >= g_fake.max_calls) return;
  // vsnprintf cuts a longer line to 2199 bytes, so a very long path shows truncated in the record.
  char line[2200];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  g_fake.calls.emplace_back(line);
}

void kit_use_direct_input(bool use) { record("use_direct_input %d", use); }
void kit_enable_log_file(bool enable) { record("enable_log_file %d", enable); }
void kit_set_window_caption(const char* caption) { record("set_window_caption %s", caption); }
void kit_set_windowed(bool windowed) { record("set_windowed %d", windowed); }
int kit_init() {
  record("init");
  return g_fake.init_result;
}
void kit_end() { record("end"); }
int kit_process_messages() {
  g_fake.pumps++;
  record("process_messages");
  // A close_at_pump of 0 never closes the window. With 3, the first two pumps return 0, and the
  // third and each later pump return 1.
  return g_fake.close_at_pump != 0 && g_fake.pumps >= g_fake.close_at_pump ? 1 : 0;
}
KitWindow kit_main_window() { return nullptr; }

int kit_file_open(const char* path) { return posix_file_open(path); }
int64_t kit_file_size(const char* path) {
  // Any forced size of -1 or above replaces the real one, so -1 reports a missing file. Values
  // below -1 let the real size through.
  return g_fake.forced_file_size >= -1 ? g_fake.forced_file_size : posix_file_size(path);
}
int kit_file_read(void* buffer, int64_t size, int handle) {
  return g_fake.fail_file_read ? -1 : posix_file_read(buffer, size, handle);
}
void kit_file_close(int handle) { posix_file_close(handle); }

static int load(const char* kind, const char* path) {
  // A failing path records -1 and takes no handle, so the handles of later loads stay unchanged.
  if (g_fake.failing_loads.count(path)) {
    record("%s %s -1", kind, path);
    return -1;
  }
  // Images, sounds and fonts draw from this one counter, so no two of them share a handle.
  int handle = g_fake.next_handle++;
  record("%s %s %d", kind, path, handle);
  return handle;
}
int kit_load_image(const char* path) { return load("load_image", path); }
int kit_load_sound(const char* path, int buffers) {
  (void)buffers;
  return load("load_sound", path);
}
int kit_create_font(const char* face, int size, int thickness) {
  int handle = g_fake.next_handle++;
  record("create_font %s,%d,%d %d", face ? face : "(default)", size, thickness, handle);
  return handle;
}
void kit_delete_font(int font) { record("delete_font %d", font); }

void kit_draw_to_back_buffer() { record("draw_to_back_buffer"); }
void kit_clear_screen() { record("clear_screen"); }
KitColor kit_color(int red, int green, int blue) {
  // The recorded values are the unclamped ones. Each component is clamped to 0..255 and packed as
  // 0xRRGGBB: (300, -5, 16) gives 0xFF0010.
  auto clamp = [](int v) { return static_cast<KitColor>(v < 0 ? 0 : v > 255 ? 255 : v); };
  record("color %d,%d,%d", red, green, blue);
  return clamp(red) << 16 | clamp(green) << 8 | clamp(blue);
}
int kit_draw_text(int x, int y, const char* text, int byte_count, KitColor color, int font,
                  KitColor edge_color, int vertical) {
  // %.*s takes exactly byte_count bytes, so the text needs no ending zero.
  record("draw_text %d,%d,\"%.*s\",%d,0x%06x,%d,%u,%d", x, y, byte_count, text, byte_count, color,
         font, edge_color, vertical);
  return 0;
}
int kit_flip() {
  record("flip");
  return 0;
}
int kit_set_screen_mode(int width, int height, int color_bits, int refresh_rate) {
  record("set_screen_mode %d,%d,%d,%d", width, height, color_bits, refresh_rate);
  return g_fake.screen_mode_result;
}
void kit_set_blend(int mode, int amount) { record("set_blend %d,%d", mode, amount); }
void kit_draw_pixel(int x, int y, KitColor color) { record("draw_pixel %d,%d,0x%06x", x, y, color); }
void kit_draw_box(int x1, int y1, int x2, int y2, KitColor color, bool filled) {
  record("draw_box %d,%d,%d,%d,0x%06x,%d", x1, y1, x2, y2, color, filled);
}
void kit_draw_image(int x, int y, int image, bool transparent) {
  record("draw_image %d,%d,%d,%d", x, y, image, transparent);
}

int kit_key_down(int scan_code) {
  record("key_down 0x%02X", scan_code);
  return g_fake.keys_down.count(scan_code) ? 1 : 0;
}
int kit_mouse_buttons() {
  record("mouse_buttons");
  return g_fake.mouse_buttons;
}
void kit_mouse_position(int* x, int* y) {
  record("mouse_position");
  *x = g_fake.mouse_x;
  *y = g_fake.mouse_y;
}

void kit_play_sound(int sound, int mode, bool from_start) {
  record("play_sound %d,%d,%d", sound, mode, from_start);
}
void kit_stop_sound(int sound) { record("stop_sound %d", sound); }
void kit_play_music(const char* path, int mode) { record("play_music %s,%d", path, mode); }
void kit_stop_music() { record("stop_music"); }

int sys_message_box(KitWindow owner, const char* text, const char* caption, int buttons) {
  (void)owner;
  // The record keeps only the caption and the buttons. The full text goes to boxes, where callers
  // compare it.
  record("message_box %s|%d", caption, buttons);
  g_fake.boxes.emplace_back(text);
  // Only yes/no boxes return the configured answer; every other kind returns ANSWER_OK.
  return buttons == BOX_YES_NO ? g_fake.box_answer_yes_no : ANSWER_OK;
}
int sys_module_path(char* buffer, int room) {
  // snprintf cuts the path to room - 1 bytes, and the returned length is that of the kept part.
  std::snprintf(buffer, static_cast<size_t>(room), "%s", g_fake.module_path.c_str());
  return static_cast<int>(std::strlen(buffer));
}
int sys_path_as_box_text(const char* path, char* out, int room) {
  return posix_path_as_box_text(path, out, room);
}
int sys_create_file(const char* path, int disposition) {
  return posix_create_file(path, disposition);
}
int64_t sys_write_file(int handle, const void* data, int64_t size) {
  return posix_write_file(handle, data, size);
}
void sys_close_file(int handle) { posix_close_file(handle); }
void sys_report_file_failure(const char* path, int reason) {
  record("report_file_failure %s: %s", path, posix_file_failure(reason));
}
void sys_sleep(int milliseconds) { record("sleep %d", milliseconds); }
int64_t sys_time_seconds() { return g_fake.time_seconds; }
