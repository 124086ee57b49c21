// Reading the fields of file headers: n bytes at an offset of an SDL file,
// and little- and big-endian numbers out of bytes read. Shared by the units
// that measure images and sounds before anything decodes them.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>

namespace sdl_bytes {

// Reads n bytes at offset; false when the file ends first.
inline bool read_at(SDL_RWops* file, int64_t offset, uint8_t* out, size_t n) {
  if (offset < 0 || SDL_RWseek(file, offset, RW_SEEK_SET) < 0) return false;
  return SDL_RWread(file, out, 1, n) == n;
}

inline uint32_t le16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | p[1] << 8); }
inline uint32_t be16(const uint8_t* p) { return static_cast<uint32_t>(p[0] << 8 | p[1]); }
inline uint32_t le24(const uint8_t* p) { return le16(p) | static_cast<uint32_t>(p[2]) << 16; }
inline uint32_t le32(const uint8_t* p) { return le16(p) | le16(p + 2) << 16; }
inline uint32_t be32(const uint8_t* p) { return be16(p) << 16 | be16(p + 2); }
inline uint64_t le64(const uint8_t* p) {
  return le32(p) | static_cast<uint64_t>(le32(p + 4)) << 32;
}

}  // namespace sdl_bytes
