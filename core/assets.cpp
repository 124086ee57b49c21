// The numbered asset files and the text font, loaded through the kit: each
// file is tested for existence with the kit's file open before it is loaded,
// as the loads themselves open files.
#include "core/assets.h"

#include <cstdio>
#include <cstring>

#include "core/state.h"
#include "platform/platform.h"

char g_module_dir[MODULE_DIR_ROOM];
int32_t g_images[ASSET_COUNT];
int32_t g_sounds[ASSET_COUNT];
int32_t g_font = 0;

constexpr int ASSET_PATH_ROOM = 260;

// Loads each numbered asset whose file exists; the existence test goes
// through the kit's file open, as the loads themselves do.
static int32_t load_if_present(const char* path, bool is_sound) {
  int file = kit_file_open(path);
  if (file == 0) return -1;
  kit_file_close(file);
  return is_sound ? kit_load_sound(path, 3) : kit_load_image(path);
}

void load_images() {
  char path[ASSET_PATH_ROOM];
  for (int n = 0; n < ASSET_COUNT; n++) {
    std::snprintf(path, sizeof path, "dt/G%d.png", n);
    g_images[n] = load_if_present(path, false);
  }
}

void load_sounds() {
  char path[ASSET_PATH_ROOM];
  for (int n = 0; n < ASSET_COUNT; n++) {
    // A folder too long for the room would cut the path: such a sound is
    // treated as missing rather than loaded from a wrong place.
    int written = std::snprintf(path, sizeof path, "%sdt/S%d.ogg", g_module_dir, n);
    g_sounds[n] = (written < 0 || written >= static_cast<int>(sizeof path))
                      ? -1
                      : load_if_present(path, true);
  }
}

void create_text_font() {
  if (g_font != 0) kit_delete_font(g_font);
  g_font = kit_create_font(nullptr, 16, 8);
}

// The folder of the running executable with its trailing separator; a folder
// that does not fit the room leaves it empty (the current directory).
void find_module_dir() {
  char path[4096];
  g_module_dir[0] = 0;
  if (sys_module_path(path, sizeof path) <= 0) return;
  int32_t n = split_folder_and_name(path);
  if (n >= MODULE_DIR_ROOM) return;
  std::memcpy(g_module_dir, path, static_cast<size_t>(n));
  g_module_dir[n] = 0;
}
