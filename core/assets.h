// The preloaded assets and the folder they are found by: the system's own
// folder, the image and sound handles of the numbered asset files, and the
// text font. Every handle entry is -1 where its file is missing or did not
// load; the font is 0 while there is none.
#pragma once

#include <cstdint>

constexpr int MODULE_DIR_ROOM = 260;   // 259 characters and a zero byte
constexpr int ASSET_COUNT = 1000;

extern char g_module_dir[MODULE_DIR_ROOM];
extern int32_t g_images[ASSET_COUNT];  // -1 where "dt/G%d.png" is missing or failed
extern int32_t g_sounds[ASSET_COUNT];  // -1 where "<module dir>dt/S%d.ogg" is missing or failed
extern int32_t g_font;                 // 0 = none

// Sets g_module_dir to the folder of the running executable with its trailing
// separator; empty (the current directory) when that cannot be had.
void find_module_dir();

// Fills every entry of g_images from "dt/G%d.png", relative to the current
// directory; the handles held before are not released here.
void load_images();
// Fills every entry of g_sounds from "%sdt/S%d.ogg" in g_module_dir.
void load_sounds();
// Releases the text font when there is one and makes it again.
void create_text_font();
