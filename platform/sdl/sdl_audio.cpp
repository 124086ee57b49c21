// Sound effects and music: silent until the mixer unit is built.
#include "platform/platform.h"
#include "platform/sdl/sdl_internal.h"

bool sdl_audio_open() { return false; }
void sdl_audio_close() {}
int kit_load_sound(const char*, int) { return -1; }
void kit_play_sound(int, int, bool) {}
void kit_stop_sound(int) {}
void kit_play_music(const char*, int) {}
void kit_stop_music() {}
