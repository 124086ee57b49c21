// The images behind the handles of kit_load_image: each file is measured
// from its header on the main thread, given its handle at once, and decoded
// on worker threads; its texture is made on the main thread, which alone
// touches the renderer, when a draw needs it or a load comes by. A draw of
// an image whose decoding is still under way waits for it. A file whose
// header passed but whose data then fails to decode keeps its handle and
// draws nothing, as a missing image draws nothing; loaded again, it gives -1.
//
// One entry per path: loading a file that has not changed since it was
// decoded (as every change of the screen size does for all images) gives
// the same handle and keeps the texture; a changed file is decoded again.
// Entries, textures and the reservations in the assets' total belong to the
// main thread; the workers see only their jobs and results, under g_pool's
// lock.
#include <SDL_image.h>
#include <sched.h>
#include <sys/stat.h>

#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/sdl_internal.h"

namespace {

constexpr int MAX_DECODERS = 16;  // threads, whatever the cores: each holds a picture

// What tells a file from the one decoded before: rewriting or replacing it
// changes one of these.
struct FileIdentity {
  dev_t device;
  ino_t inode;
  off_t size;
  timespec modified;
  timespec changed;
};

bool is_same_file(const FileIdentity& a, const FileIdentity& b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size &&
         a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec &&
         a.changed.tv_sec == b.changed.tv_sec && a.changed.tv_nsec == b.changed.tv_nsec;
}

enum class ImageState : uint8_t {
  UNUSED,   // no picture: never accepted, or released
  PENDING,  // accepted; its decoding is queued or under way
  READY,    // texture holds the picture
  FAILED,   // the file did not decode; draws nothing
};

struct ImageEntry {
  FileIdentity identity;   // of the file as it was measured
  ImageState state;
  SDL_Texture* texture;    // READY only
  int64_t bytes;           // reserved in the assets' total while PENDING or READY
  uint32_t ticket;         // the decoding the entry waits for, while PENDING
  int generation;          // the screen (counted by changes) it was last loaded for
  std::string path;
};

struct Job {
  int handle;
  uint32_t ticket;
  int64_t width, height;   // as measured: what the decoder is held to
  std::string path;
};

int64_t bytes_of(int64_t width, int64_t height) { return width * height * 4; }

enum class Outcome { DECODED, FAILED, TOO_LARGE };

// Memory for the pixels of one picture. A buffer goes back to the pool once
// its texture is made and serves a later picture: memory touched for the
// first time costs a page fault every 4 KB, and on a virtual machine those
// took as long as the decoding.
struct Buffer {
  void* memory;
  int64_t capacity;  // bytes
};

struct Result {
  int handle;
  uint32_t ticket;
  int64_t job_bytes;       // the measured size of the job's picture
  Outcome outcome;
  SDL_Surface* pixels;     // DECODED: in the texture's format, ready to become one
  Buffer buffer;           // the memory of pixels when it is a buffer of the pool's
  int64_t width, height;   // DECODED and TOO_LARGE: the decoder's size
};

// The texture formats that the renderer takes, first the one it prefers.
struct TextureFormats {
  Uint32 formats[16];
  int count;
};

// The workers and what they share with the main thread. Allocated when the
// first image is accepted and never destroyed while a worker may run, so
// that a process that ends without kit_end leaves them nothing freed.
struct DecoderPool {
  SDL_mutex* lock = nullptr;
  SDL_cond* has_job = nullptr;     // a job was queued, or the pool is stopping
  SDL_cond* has_result = nullptr;  // a result was added
  std::deque<Job> jobs;
  std::vector<Result> results;
  std::vector<Buffer> spares;      // buffers whose textures are made
  bool is_stopping = false;
  int max_width = 0, max_height = 0;  // the renderer's texture limit, fixed while workers run
  TextureFormats renderer{};          // the renderer's formats, fixed likewise
  std::vector<SDL_Thread*> threads;
};

// The main thread runs at most two jobs a worker, and MAX_AHEAD_BYTES of
// pictures, ahead of the textures it has made: the preload then ends with
// nearly all of them made, and decoded pictures never pile up waiting for a
// main thread that is busy elsewhere.
constexpr int JOBS_AHEAD_PER_DECODER = 2;
constexpr int64_t MAX_AHEAD_BYTES = int64_t{256} << 20;
constexpr int64_t MAX_INLINE_BYTES = 64 * 64 * 4;  // pictures decoded on the main thread

DecoderPool* g_pool = nullptr;
bool g_has_no_pool = false;       // no thread could start: images decode as they load
int g_ahead = 0;                  // jobs queued whose results are not finished yet
int64_t g_ahead_bytes = 0;        // the measured sizes of those jobs
std::vector<ImageEntry> g_entries;                 // index = handle
std::unordered_map<std::string, int> g_handle_of;  // path -> handle
std::vector<Result> g_taken;                       // results being finished; reused
int g_generation = 0;
uint32_t g_last_ticket = 0;

// True when a texture may hold w x h pixels and they fit one image's limit;
// else says why on standard error.
bool fits(const char* path, int64_t w, int64_t h) {
  int max_w = 0, max_h = 0;
  sdl_max_texture_size(&max_w, &max_h);
  if (w > max_w || h > max_h) {
    sdl_refuse_asset(path, "%lld x %lld pixels, more than the %d x %d an image may have",
                     static_cast<long long>(w), static_cast<long long>(h), max_w, max_h);
    return false;
  }
  if (bytes_of(w, h) > MAX_IMAGE_BYTES) {
    sdl_refuse_asset(path,
                     "%lld x %lld pixels, %.1f MB decoded, more than the %lld MB an image may take",
                     static_cast<long long>(w), static_cast<long long>(h),
                     static_cast<double>(bytes_of(w, h)) / (1 << 20),
                     static_cast<long long>(MAX_IMAGE_BYTES >> 20));
    return false;
  }
  return true;
}

// True when a palette has see-through entries.
bool has_palette_alpha(const SDL_Palette* palette) {
  for (int i = 0; palette != nullptr && i < palette->ncolors; i++)
    if (palette->colors[i].a != 255) return true;
  return false;
}

// True when the image brings transparency of its own: an alpha channel, a
// colour key, or a palette with see-through entries.
bool has_own_transparency(SDL_Surface* surface) {
  return SDL_ISPIXELFORMAT_ALPHA(surface->format->format) || SDL_HasColorKey(surface) ||
         has_palette_alpha(surface->format->palette);
}

bool takes(const TextureFormats& renderer, Uint32 format) {
  for (int i = 0; i < renderer.count; i++)
    if (renderer.formats[i] == format) return true;
  return false;
}

// The format that SDL_CreateTextureFromSurface gives the texture of surface:
// the surface's own where the renderer takes it (for a colour key on true
// colour, that format with alpha), else the renderer's first format with
// alpha or without as the surface needs. The texture is made from pixels
// already in that format, so that the main thread only copies them, and a
// blended draw mixes them as before.
Uint32 texture_format_for(SDL_Surface* surface, const TextureFormats& renderer) {
  const SDL_PixelFormat* format = surface->format;
  bool has_key = SDL_HasColorKey(surface);
  bool needs_alpha = format->Amask != 0 || has_key || has_palette_alpha(format->palette);
  if (format->Amask == 0 && has_key) {
    if (format->format == SDL_PIXELFORMAT_RGB888 && takes(renderer, SDL_PIXELFORMAT_ARGB8888))
      return SDL_PIXELFORMAT_ARGB8888;
    if (format->format == SDL_PIXELFORMAT_BGR888 && takes(renderer, SDL_PIXELFORMAT_ABGR8888))
      return SDL_PIXELFORMAT_ABGR8888;
  } else if (takes(renderer, format->format)) {
    return format->format;
  }
  for (int i = 0; i < renderer.count; i++)
    if (!SDL_ISPIXELFORMAT_FOURCC(renderer.formats[i]) &&
        SDL_ISPIXELFORMAT_ALPHA(renderer.formats[i]) == needs_alpha)
      return renderer.formats[i];
  return renderer.count > 0 ? renderer.formats[0] : Uint32{SDL_PIXELFORMAT_UNKNOWN};
}

TextureFormats formats_of_renderer() {
  TextureFormats renderer{};
  SDL_RendererInfo info;
  if (g_kit.renderer == nullptr || SDL_GetRendererInfo(g_kit.renderer, &info) != 0) return renderer;
  renderer.count = SDL_min(static_cast<int>(info.num_texture_formats), 16);
  for (int i = 0; i < renderer.count; i++) renderer.formats[i] = info.texture_formats[i];
  return renderer;
}

// A buffer of at least bytes: the smallest spare that holds them, else new.
Buffer take_buffer(DecoderPool* pool, int64_t bytes) {
  if (pool != nullptr) {
    SDL_LockMutex(pool->lock);
    size_t best = pool->spares.size();
    for (size_t i = 0; i < pool->spares.size(); i++)
      if (pool->spares[i].capacity >= bytes &&
          (best == pool->spares.size() || pool->spares[i].capacity < pool->spares[best].capacity))
        best = i;
    if (best < pool->spares.size()) {
      Buffer buffer = pool->spares[best];
      pool->spares.erase(pool->spares.begin() + static_cast<std::ptrdiff_t>(best));
      SDL_UnlockMutex(pool->lock);
      return buffer;
    }
    SDL_UnlockMutex(pool->lock);
  }
  return Buffer{SDL_malloc(static_cast<size_t>(bytes)), bytes};
}

// Keeps a buffer for later pictures, up to MAX_AHEAD_BYTES of them.
void give_back(DecoderPool* pool, Buffer buffer) {
  if (buffer.memory == nullptr) return;
  if (pool != nullptr) {
    SDL_LockMutex(pool->lock);
    int64_t kept = 0;
    for (const Buffer& spare : pool->spares) kept += spare.capacity;
    bool is_kept = kept + buffer.capacity <= MAX_AHEAD_BYTES;
    if (is_kept) pool->spares.push_back(buffer);
    SDL_UnlockMutex(pool->lock);
    if (is_kept) return;
  }
  SDL_free(buffer.memory);
}

void free_spares(DecoderPool* pool) {
  SDL_LockMutex(pool->lock);
  for (const Buffer& spare : pool->spares) SDL_free(spare.memory);
  pool->spares.clear();
  SDL_UnlockMutex(pool->lock);
}

// The decoded picture made ready for its texture, in the format the
// renderer gives it (see texture_format_for); takes decoded. An image
// without transparency of its own has its pure black see-through: the
// renderer was given a true-colour copy keyed on black, and turned the key
// into alpha; the same is done here, into buffer, in one pass. The
// conversions are the renderer's own blits, so the pixels are the same.
SDL_Surface* to_texture_pixels(DecoderPool* pool, SDL_Surface* decoded,
                               const TextureFormats& renderer, Buffer* buffer) {
  if (has_own_transparency(decoded)) {
    Uint32 format = texture_format_for(decoded, renderer);
    if (format == decoded->format->format && !SDL_HasColorKey(decoded)) return decoded;
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(decoded, format, 0);
    SDL_FreeSurface(decoded);
    return converted;
  }
  if (!takes(renderer, SDL_PIXELFORMAT_ARGB8888)) {
    // A renderer of other formats makes the texture from the keyed copy itself.
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_RGB888, 0);
    SDL_FreeSurface(decoded);
    if (rgb != nullptr) SDL_SetColorKey(rgb, SDL_TRUE, SDL_MapRGB(rgb->format, 0, 0, 0));
    return rgb;
  }
  int w = decoded->w, h = decoded->h, pitch = w * 4;
  *buffer = take_buffer(pool, bytes_of(w, h));
  SDL_Surface* pixels = buffer->memory == nullptr
                            ? nullptr
                            : SDL_CreateRGBSurfaceWithFormatFrom(buffer->memory, w, h, 32, pitch,
                                                                 SDL_PIXELFORMAT_ARGB8888);
  bool is_copied = pixels != nullptr &&
                   SDL_SetSurfaceBlendMode(decoded, SDL_BLENDMODE_NONE) == 0 &&
                   SDL_BlitSurface(decoded, nullptr, pixels, nullptr) == 0;
  SDL_FreeSurface(decoded);
  if (!is_copied) {
    SDL_FreeSurface(pixels);
    return nullptr;
  }
  for (int y = 0; y < h; y++) {
    Uint32* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(buffer->memory) + y * pitch);
    for (int x = 0; x < w; x++)
      if ((row[x] & 0xFFFFFF) == 0) row[x] = 0;
  }
  return pixels;
}

// A worker's part of one job (or the main thread's, with pool nullptr when
// there are no workers). The file is measured again on the handle that is
// decoded, so that a file replaced since the main thread measured it is
// never decoded at a size nobody checked.
Result decode(DecoderPool* pool, const Job& job, int max_width, int max_height,
              const TextureFormats& renderer) {
  Result result{job.handle, job.ticket, bytes_of(job.width, job.height), Outcome::FAILED,
                nullptr, Buffer{nullptr, 0}, 0, 0};
  SDL_RWops* file = SDL_RWFromFile(job.path.c_str(), "rb");
  if (file == nullptr) return result;
  int64_t w = 0, h = 0;
  if (sdl_image_header_size_rw(file, &w, &h) != ImageHeader::SIZE || w != job.width ||
      h != job.height || SDL_RWseek(file, 0, RW_SEEK_SET) != 0) {
    SDL_RWclose(file);
    return result;
  }
  SDL_Surface* decoded = IMG_Load_RW(file, 1);
  if (decoded == nullptr) return result;
  result.width = decoded->w;
  result.height = decoded->h;
  // The decoder has the last word on the size: should it ever make more than
  // the header said, the limits still hold.
  if (decoded->w > max_width || decoded->h > max_height ||
      bytes_of(decoded->w, decoded->h) > MAX_IMAGE_BYTES) {
    SDL_FreeSurface(decoded);
    result.outcome = Outcome::TOO_LARGE;
    return result;
  }
  result.pixels = to_texture_pixels(pool, decoded, renderer, &result.buffer);
  if (result.pixels != nullptr) {
    result.outcome = Outcome::DECODED;
  } else {
    give_back(pool, result.buffer);
    result.buffer = Buffer{nullptr, 0};
  }
  return result;
}

// What a result holds goes: its texture is made, or it is dropped.
void drop_pixels(const Result& result) {
  if (result.pixels != nullptr) SDL_FreeSurface(result.pixels);
  give_back(g_pool, result.buffer);
}

int work(void* data) {
  DecoderPool* pool = static_cast<DecoderPool*>(data);
  SDL_LockMutex(pool->lock);
  for (;;) {
    while (!pool->is_stopping && pool->jobs.empty()) SDL_CondWait(pool->has_job, pool->lock);
    if (pool->is_stopping) break;
    Job job = std::move(pool->jobs.front());
    pool->jobs.pop_front();
    SDL_UnlockMutex(pool->lock);
    Result result = decode(pool, job, pool->max_width, pool->max_height, pool->renderer);
    SDL_LockMutex(pool->lock);
    pool->results.push_back(result);
    SDL_CondSignal(pool->has_result);
  }
  SDL_UnlockMutex(pool->lock);
  return 0;
}

void destroy_pool(DecoderPool* pool) {
  if (pool->has_result != nullptr) SDL_DestroyCond(pool->has_result);
  if (pool->has_job != nullptr) SDL_DestroyCond(pool->has_job);
  if (pool->lock != nullptr) SDL_DestroyMutex(pool->lock);
  delete pool;
}

// The cores this process may run on (those of its affinity, which a
// container or taskset narrows), at least 1.
int cores_to_use() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return SDL_max(CPU_COUNT(&set), 1);
  return SDL_max(SDL_GetCPUCount(), 1);
}

// Starts the workers before the first job, one for each core but the main
// thread's, which makes the textures and decodes too when it would wait.
// False when there is no core to spare or no thread can start: images are
// then decoded as they are loaded.
bool start_pool() {
  if (g_pool != nullptr) return true;
  if (g_has_no_pool) return false;
  // The decoders' libraries are started here, on the main thread, so that no
  // two workers start one at once.
  IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG | IMG_INIT_TIF | IMG_INIT_WEBP);
  DecoderPool* pool = new DecoderPool;
  pool->lock = SDL_CreateMutex();
  pool->has_job = SDL_CreateCond();
  pool->has_result = SDL_CreateCond();
  sdl_max_texture_size(&pool->max_width, &pool->max_height);
  pool->renderer = formats_of_renderer();
  int count = SDL_min(cores_to_use() - 1, MAX_DECODERS);
  for (int i = 0; i < count && pool->lock != nullptr && pool->has_job != nullptr &&
                  pool->has_result != nullptr;
       i++) {
    // SDL's threads block the process's signals: they reach the main thread.
    SDL_Thread* thread = SDL_CreateThread(work, "qorvel decoder", pool);
    if (thread == nullptr) break;
    pool->threads.push_back(thread);
  }
  if (pool->threads.empty()) {
    destroy_pool(pool);
    g_has_no_pool = true;
    return false;
  }
  g_pool = pool;
  return true;
}

void release(ImageEntry& entry) {
  if (entry.state == ImageState::READY) SDL_DestroyTexture(entry.texture);
  if (entry.state == ImageState::READY || entry.state == ImageState::PENDING)
    sdl_release_asset(entry.bytes);
  entry.state = ImageState::UNUSED;
  entry.texture = nullptr;
  entry.bytes = 0;
}

// Turns one result into its entry's texture, on the main thread. A result
// for an entry released or loaded again since its job was queued is dropped.
void finish(const Result& result) {
  ImageEntry& entry = g_entries[static_cast<size_t>(result.handle)];
  if (entry.state != ImageState::PENDING || entry.ticket != result.ticket) {
    drop_pixels(result);
    return;
  }
  if (result.outcome == Outcome::TOO_LARGE) fits(entry.path.c_str(), result.width, result.height);
  SDL_Texture* texture = nullptr;
  if (result.outcome == Outcome::DECODED) {
    // Within the limits, but more than the header said: the total must take it.
    int64_t bytes = bytes_of(result.width, result.height);
    if (bytes <= entry.bytes || sdl_reserve_asset(entry.path.c_str(), bytes - entry.bytes)) {
      if (bytes > entry.bytes) entry.bytes = bytes;
      texture = SDL_CreateTextureFromSurface(g_kit.renderer, result.pixels);
    }
  }
  drop_pixels(result);
  if (texture == nullptr) {
    release(entry);
    entry.state = ImageState::FAILED;
    return;
  }
  entry.state = ImageState::READY;
  entry.texture = texture;
}

// Finishes the result of a job that was queued for the workers.
void finish_queued(const Result& result) {
  g_ahead--;
  g_ahead_bytes -= result.job_bytes;
  finish(result);
}

// Finishes every result the workers have handed in so far.
void take_results() {
  if (g_pool == nullptr) return;
  SDL_LockMutex(g_pool->lock);
  g_taken.swap(g_pool->results);
  SDL_UnlockMutex(g_pool->lock);
  for (const Result& result : g_taken) finish_queued(result);
  g_taken.clear();
  // Nothing left to decode: the spare buffers would only hold memory.
  if (g_ahead == 0) free_spares(g_pool);
}

// Waits for the next result and finishes what has come; there must be a job
// queued or under way.
void wait_for_results() {
  SDL_LockMutex(g_pool->lock);
  while (g_pool->results.empty()) SDL_CondWait(g_pool->has_result, g_pool->lock);
  SDL_UnlockMutex(g_pool->lock);
  take_results();
}

// Decodes on the main thread a queued job taken back from the workers, and
// finishes it with what else has come.
void decode_taken_back(const Job& job) {
  finish_queued(decode(g_pool, job, g_pool->max_width, g_pool->max_height, g_pool->renderer));
  take_results();
}

// Finishes what has come; when nothing has, decodes the next queued job here
// rather than wait (on a busy machine the workers may get little time), and
// waits only when every job is under way.
void help_or_wait() {
  SDL_LockMutex(g_pool->lock);
  if (g_pool->results.empty() && !g_pool->jobs.empty()) {
    Job job = std::move(g_pool->jobs.front());
    g_pool->jobs.pop_front();
    SDL_UnlockMutex(g_pool->lock);
    decode_taken_back(job);
    return;
  }
  SDL_UnlockMutex(g_pool->lock);
  wait_for_results();
}

// Waits until the entry of handle is decoded and finished. Its job, when no
// worker has begun it, is taken back and decoded here instead of waited for.
void wait_for(int handle) {
  ImageEntry& entry = g_entries[static_cast<size_t>(handle)];
  SDL_LockMutex(g_pool->lock);
  for (auto job = g_pool->jobs.begin(); job != g_pool->jobs.end(); ++job) {
    if (job->handle != handle || job->ticket != entry.ticket) continue;
    Job mine = std::move(*job);
    g_pool->jobs.erase(job);
    SDL_UnlockMutex(g_pool->lock);
    decode_taken_back(mine);
    return;
  }
  SDL_UnlockMutex(g_pool->lock);
  while (entry.state == ImageState::PENDING) wait_for_results();
}

// Hands a job to the workers, or decodes it here: when there are none, and
// for a small picture, which decodes in less time than handing it over
// takes (a thousand sprites of 32 x 32 loaded 10 % slower through workers).
void queue(Job job) {
  int64_t bytes = bytes_of(job.width, job.height);
  if (bytes <= MAX_INLINE_BYTES || !start_pool()) {
    int max_w = 0, max_h = 0;
    sdl_max_texture_size(&max_w, &max_h);
    finish(decode(g_pool, job, max_w, max_h,
                  g_pool != nullptr ? g_pool->renderer : formats_of_renderer()));
    return;
  }
  int most = JOBS_AHEAD_PER_DECODER * static_cast<int>(g_pool->threads.size());
  while (g_ahead >= most || (g_ahead > 0 && g_ahead_bytes + bytes > MAX_AHEAD_BYTES))
    help_or_wait();
  g_ahead++;
  g_ahead_bytes += bytes;
  SDL_LockMutex(g_pool->lock);
  g_pool->jobs.push_back(std::move(job));
  SDL_CondSignal(g_pool->has_job);
  SDL_UnlockMutex(g_pool->lock);
}

FileIdentity identity_of(const struct stat& st) {
  return FileIdentity{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

}  // namespace

int kit_load_image(const char* path) {
  if (g_kit.renderer == nullptr || path == nullptr) return -1;
  take_results();
  struct stat st;
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  FileIdentity identity = identity_of(st);
  auto found = g_handle_of.find(path);
  if (found != g_handle_of.end()) {
    ImageEntry& entry = g_entries[static_cast<size_t>(found->second)];
    if (entry.state != ImageState::UNUSED && is_same_file(entry.identity, identity)) {
      entry.generation = g_generation;
      return entry.state == ImageState::FAILED ? -1 : found->second;
    }
    release(entry);
  }

  // Only an image whose size its header gives is decoded, and only when it
  // fits the limits: a decoder allocates for whatever size a file claims,
  // and a 110-byte drawing that claims 20000 x 20000 pixels took 1.6 GB and
  // seconds before it could be turned away. A file of no kind that decodes,
  // or whose header is cut short, would fail to decode anyway.
  int64_t w = 0, h = 0;
  switch (sdl_image_header_size(path, &w, &h)) {
    case ImageHeader::NO_IMAGE:
      return -1;
    case ImageHeader::SIZE_UNTOLD:
      sdl_refuse_asset(path, "an image of a kind whose size cannot be told before decoding");
      return -1;
    case ImageHeader::SIZE:
      break;
  }
  if (!fits(path, w, h) || !sdl_reserve_asset(path, bytes_of(w, h))) return -1;

  int handle = 0;
  if (found != g_handle_of.end()) {
    handle = found->second;
  } else {
    handle = static_cast<int>(g_entries.size());
    g_entries.push_back(ImageEntry{});
    g_entries.back().path = path;
    g_handle_of.emplace(path, handle);
  }
  ImageEntry& entry = g_entries[static_cast<size_t>(handle)];
  entry.identity = identity;
  entry.state = ImageState::PENDING;
  entry.bytes = bytes_of(w, h);
  entry.ticket = ++g_last_ticket;
  entry.generation = g_generation;
  queue(Job{handle, entry.ticket, w, h, path});
  // Decoded here when there are no workers: a failure is known at once.
  return entry.state == ImageState::FAILED ? -1 : handle;
}

SDL_Texture* sdl_image_texture(int image) {
  if (image < 0 || image >= static_cast<int>(g_entries.size())) return nullptr;
  ImageEntry& entry = g_entries[static_cast<size_t>(image)];
  if (entry.state == ImageState::PENDING) wait_for(image);
  return entry.state == ImageState::READY ? entry.texture : nullptr;
}

void sdl_images_screen_changed() {
  // After the change before, every image was loaded again: those that were
  // not had their files removed, and no handle of the program names them.
  for (ImageEntry& entry : g_entries)
    if (entry.generation < g_generation) release(entry);
  g_generation++;
}

void sdl_release_images() {
  if (g_pool != nullptr) {
    SDL_LockMutex(g_pool->lock);
    g_pool->is_stopping = true;
    g_pool->jobs.clear();
    SDL_CondBroadcast(g_pool->has_job);
    SDL_UnlockMutex(g_pool->lock);
    for (SDL_Thread* thread : g_pool->threads) SDL_WaitThread(thread, nullptr);
    for (const Result& result : g_pool->results) drop_pixels(result);
    g_pool->results.clear();
    free_spares(g_pool);
    destroy_pool(g_pool);
    g_pool = nullptr;
  }
  g_has_no_pool = false;
  g_ahead = 0;
  g_ahead_bytes = 0;
  for (ImageEntry& entry : g_entries) release(entry);
  g_entries.clear();
  g_handle_of.clear();
  g_generation = 0;
}

int sdl_image_decoders() {
  return g_pool != nullptr ? static_cast<int>(g_pool->threads.size()) : 0;
}
