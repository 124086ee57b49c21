// Sound effects and music on SDL2_mixer. A sound handle is an index into
// g_slots; each loaded sound owns a run of mixer channels, one per play buffer,
// so copies of one sound never take a channel from another sound. A sound
// effect is measured from its headers (sdl_sound_size.cpp) before the mixer
// decodes all of it into memory, and its decoded bytes count in the assets'
// total. The music is the one Mix_Music that plays, streamed from its file,
// freed when it stops or is replaced. Without an audio device (g_is_open
// false) every operation does nothing.
#include "platform/sdl/sdl_audio.h"

#include <SDL_mixer.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdint>

#include "platform/platform.h"
#include "platform/sdl/sdl_internal.h"

namespace {

constexpr int MAX_SOUNDS = 1000;       // as many as the sound table can name
constexpr int MAX_PLAY_BUFFERS = 8;    // copies of one sound that may play at once
constexpr int MIX_FREQUENCY = 44100;
constexpr int MIX_CHUNK_SAMPLES = 1024;

struct SoundSlot {
  Mix_Chunk* chunk;                   // decoded samples in the device's format
  int64_t bytes;                      // what chunk takes of the assets' total
  int first_channel;                  // its channels are first_channel .. + buffers - 1
  int buffers;                        // 1..MAX_PLAY_BUFFERS
  uint64_t started[MAX_PLAY_BUFFERS]; // play sequence of each channel's last start
};

bool g_is_open = false;        // the mixer is open on an audio device
bool g_may_open = false;       // kit_init allowed opening it at the first use
SoundSlot g_slots[MAX_SOUNDS]; // handles 0 .. g_sound_count - 1
int g_sound_count = 0;
int g_channel_count = 0;       // mixer channels that the loaded sounds own
uint64_t g_play_sequence = 0;  // rises with every start; orders the copies by age
Mix_Music* g_music = nullptr;  // the music that plays (or played to its end)

// SDL2_mixer and the decoders it brings (a dozen libraries and their
// start-up code) are loaded with the audio device, at the first sound or
// music, not with the program: a program without sounds starts some 10 ms
// sooner, about a sixth of an empty program's run. Its functions are
// reached through this table; the library stays loaded once it is.
#define MIXER_FUNCTIONS(X)                                                                    \
  X(Init) X(Quit) X(OpenAudio) X(CloseAudio) X(AllocateChannels) X(LoadWAV_RW) X(FreeChunk) \
  X(PlayChannelTimed) X(HaltChannel) X(Playing) X(LoadMUS) X(FreeMusic) X(PlayMusic)       \
  X(HaltMusic) X(PlayingMusic) X(QuerySpec)

struct Mixer {
#define DECLARE(name) decltype(&Mix_##name) name;
  MIXER_FUNCTIONS(DECLARE)
#undef DECLARE
};
Mixer mix;

bool load_mixer() {
  static bool is_loaded = false;
  if (is_loaded) return true;
  void* library = dlopen("libSDL2_mixer-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return false;
  bool has_all = true;
#define FIND(name)                                                                    \
  mix.name = reinterpret_cast<decltype(mix.name)>(dlsym(library, "Mix_" #name)); \
  has_all = has_all && mix.name != nullptr;
  MIXER_FUNCTIONS(FIND)
#undef FIND
  is_loaded = has_all;
  return has_all;
}

// ALSA prints its own errors on standard error: eight lines for each try of
// its default device on a machine without a sound card, where the run then
// goes on silent. Its library is loaded here before SDL loads it (the two
// share the one copy, kept loaded) and its printer is replaced with one that
// drops them. Not loaded when the user names audio drivers without ALSA.
void drop_alsa_error(const char*, int, const char*, int, const char*, ...) {}

void silence_alsa_errors() {
  static bool is_silenced = false;
  if (is_silenced) return;
  const char* drivers = SDL_getenv("SDL_AUDIODRIVER");
  if (drivers != nullptr && drivers[0] != '\0' && SDL_strcasestr(drivers, "alsa") == nullptr)
    return;
  void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return;
  using ErrorPrinter = void (*)(const char*, int, const char*, int, const char*, ...);
  auto set_printer = reinterpret_cast<int (*)(ErrorPrinter)>(
      dlsym(library, "snd_lib_error_set_handler"));
  if (set_printer != nullptr) set_printer(drop_alsa_error);
  is_silenced = true;
}

SoundSlot* find_sound(int sound) {
  if (!g_is_open || sound < 0 || sound >= g_sound_count) return nullptr;
  return &g_slots[sound];
}

// The buffer to start a new copy on: a silent one if there is one, else the
// one whose copy started first, which is then cut off and restarted.
int pick_buffer(const SoundSlot& slot) {
  int oldest = 0;
  for (int b = 0; b < slot.buffers; b++) {
    if (!mix.Playing(slot.first_channel + b)) return b;
    if (slot.started[b] < slot.started[oldest]) oldest = b;
  }
  return oldest;
}

void free_music() {
  if (g_music == nullptr) return;
  mix.HaltMusic();
  mix.FreeMusic(g_music);
  g_music = nullptr;
}

// Opens the device at the first sound or music after kit_init, trying once.
bool is_ready() {
  if (!g_is_open && g_may_open) {
    g_may_open = false;
    sdl_audio_open();
  }
  return g_is_open;
}

}  // namespace

void sdl_audio_allow() { g_may_open = true; }

bool sdl_audio_open() {
  if (g_is_open) return true;
  if (!load_mixer()) return false;
  silence_alsa_errors();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  // A decoder that is missing only leaves its files unloadable; the mixer
  // itself still opens.
  mix.Init(MIX_INIT_OGG | MIX_INIT_MP3);
  if (mix.OpenAudio(MIX_FREQUENCY, MIX_DEFAULT_FORMAT, 2, MIX_CHUNK_SAMPLES) != 0) {
    mix.Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  g_is_open = true;
  g_sound_count = 0;
  g_channel_count = 0;
  return true;
}

void sdl_audio_close() {
  g_may_open = false;
  if (!g_is_open) return;
  mix.HaltChannel(-1);
  free_music();
  for (int i = 0; i < g_sound_count; i++) {
    mix.FreeChunk(g_slots[i].chunk);
    sdl_release_asset(g_slots[i].bytes);
  }
  g_sound_count = 0;
  g_channel_count = 0;
  mix.CloseAudio();
  mix.Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  g_is_open = false;
}

namespace {

// The device's format: frames a second, and bytes a frame.
void device_format(int* frequency, int* frame_bytes) {
  int channels = 2;
  Uint16 format = MIX_DEFAULT_FORMAT;
  *frequency = MIX_FREQUENCY;
  mix.QuerySpec(frequency, &format, &channels);
  *frame_bytes = channels * (SDL_AUDIO_BITSIZE(format) / 8);
}

// The bytes that frames at rate take once the mixer has converted them to
// the device's format; 4e18 at the most.
int64_t device_bytes(int64_t frames, int64_t rate) {
  int frequency = 0, frame_bytes = 0;
  device_format(&frequency, &frame_bytes);
  double bytes = SDL_ceil(static_cast<double>(frames) * frequency / static_cast<double>(rate));
  bytes *= frame_bytes;
  return bytes < 4e18 ? static_cast<int64_t>(bytes) : static_cast<int64_t>(4e18);
}

// Says that a sound of bytes (decoded) is refused for its length, given in
// seconds as it would play on the device.
void refuse_long_sound(const char* path, int64_t bytes) {
  int frequency = 0, frame_bytes = 0;
  device_format(&frequency, &frame_bytes);
  sdl_refuse_asset(path,
                   "%.1f seconds of sound, %.1f MB decoded, more than the %lld MB a sound "
                   "effect may take",
                   static_cast<double>(bytes) / frame_bytes / frequency,
                   static_cast<double>(bytes) / (1 << 20),
                   static_cast<long long>(MAX_SOUND_BYTES >> 20));
}

// Decodes the sound in file (which it closes) when its header tells a length
// that fits the limits; its chunk, or nullptr with *bytes 0. The bytes that
// the chunk takes are reserved in the assets' total.
Mix_Chunk* load_measured(SDL_RWops* file, const char* path, int64_t* bytes) {
  *bytes = 0;
  int64_t frames = 0, rate = 0;
  switch (sdl_sound_header_length(file, &frames, &rate)) {
    case SoundHeader::NO_SOUND:
      SDL_RWclose(file);
      return nullptr;
    case SoundHeader::LENGTH_UNTOLD:
      SDL_RWclose(file);
      sdl_refuse_asset(path, "a sound of a kind whose length cannot be told before decoding");
      return nullptr;
    case SoundHeader::LENGTH:
      break;
  }
  int64_t told = device_bytes(frames, rate);
  if (told > MAX_SOUND_BYTES) {
    SDL_RWclose(file);
    refuse_long_sound(path, told);
    return nullptr;
  }
  if (!sdl_reserve_asset(path, told)) {
    SDL_RWclose(file);
    return nullptr;
  }
  // Decoded from the file just measured, from its start.
  SDL_RWseek(file, 0, RW_SEEK_SET);
  Mix_Chunk* chunk = mix.LoadWAV_RW(file, 1);
  sdl_release_asset(told);
  if (chunk == nullptr) return nullptr;
  // A header may tell less than its data holds: what was decoded counts.
  if (chunk->alen > MAX_SOUND_BYTES) {
    refuse_long_sound(path, chunk->alen);
    mix.FreeChunk(chunk);
    return nullptr;
  }
  if (!sdl_reserve_asset(path, chunk->alen)) {
    mix.FreeChunk(chunk);
    return nullptr;
  }
  *bytes = chunk->alen;
  return chunk;
}

}  // namespace

int kit_load_sound(const char* path, int buffers) {
  if (!is_ready() || path == nullptr || g_sound_count >= MAX_SOUNDS) return -1;
  if (buffers < 1) buffers = 1;
  if (buffers > MAX_PLAY_BUFFERS) buffers = MAX_PLAY_BUFFERS;
  SDL_RWops* file = SDL_RWFromFile(path, "rb");
  if (file == nullptr) return -1;
  int64_t bytes = 0;
  Mix_Chunk* chunk = load_measured(file, path, &bytes);
  if (chunk == nullptr) return -1;
  // Channels grow with the sounds (at most MAX_SOUNDS x MAX_PLAY_BUFFERS);
  // growing keeps the channels that play.
  int needed = g_channel_count + buffers;
  if (mix.AllocateChannels(needed) < needed) {
    mix.FreeChunk(chunk);
    sdl_release_asset(bytes);
    return -1;
  }
  SoundSlot& slot = g_slots[g_sound_count];
  slot.chunk = chunk;
  slot.bytes = bytes;
  slot.first_channel = g_channel_count;
  slot.buffers = buffers;
  for (uint64_t& s : slot.started) s = 0;
  g_channel_count = needed;
  return g_sound_count++;
}

// Every start plays from the beginning; from_start is always true from the
// language, and a copy is never resumed.
void kit_play_sound(int sound, int mode, bool /*from_start*/) {
  SoundSlot* slot = find_sound(sound);
  if (slot == nullptr) return;
  int b = pick_buffer(*slot);
  int loops = (mode == PLAY_LOOP) ? -1 : 0;
  if (mix.PlayChannelTimed(slot->first_channel + b, slot->chunk, loops, -1) >= 0) {
    slot->started[b] = ++g_play_sequence;
  }
}

void kit_stop_sound(int sound) {
  SoundSlot* slot = find_sound(sound);
  if (slot == nullptr) return;
  for (int b = 0; b < slot->buffers; b++) mix.HaltChannel(slot->first_channel + b);
}

void kit_play_music(const char* path, int mode) {
  if (!is_ready()) return;
  free_music();
  if (path == nullptr) return;
  // Only a regular file is handed to the mixer: it would wait for ever on a
  // named pipe in the music's place.
  struct stat st;
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return;
  g_music = mix.LoadMUS(path);
  if (g_music == nullptr) return;
  int loops = (mode == PLAY_LOOP) ? -1 : 0;
  if (mix.PlayMusic(g_music, loops) != 0) free_music();
}

void kit_stop_music() {
  if (!g_is_open) return;
  free_music();
}

int sdl_sound_copies_playing(int sound) {
  SoundSlot* slot = find_sound(sound);
  if (slot == nullptr) return 0;
  int copies = 0;
  for (int b = 0; b < slot->buffers; b++) {
    if (mix.Playing(slot->first_channel + b)) copies++;
  }
  return copies;
}

bool sdl_music_playing() { return g_is_open && mix.PlayingMusic() != 0; }
