// What the units of the SDL2 backend share: the window, the renderer and the
// back buffer texture, the pumping of events, and the audio unit's start and
// end. Nothing outside platform/sdl includes this header.
#pragma once

#include <SDL.h>

struct SdlKit {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* back_buffer = nullptr;  // the persistent screen all drawing goes to
  int width = 640, height = 480;       // the screen's size in pixels
  bool windowed = false;               // set before kit_init
  bool has_closed = false;             // the window was closed; kept until reported
  bool is_headless = false;            // boxes print to standard output
};

extern SdlKit g_kit;

// Drains SDL's event queue, refreshing the keyboard and mouse state and
// noting a close of the window in g_kit.has_closed.
void sdl_pump_events();

// The audio unit (sdl_audio.cpp): opens the mixer when an audio device can be
// had (false: the run goes on silent) and closes it at the end.
bool sdl_audio_open();
void sdl_audio_close();
