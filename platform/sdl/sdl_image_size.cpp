// The pixel size of an image file, read from its header without decoding it,
// so that an image too large to become a texture is turned away before its
// decoder allocates for it. The format is told by SDL_image's own content
// tests, tried in the order its loader tries them, so the header read is the
// one of the decoder that would run. Kinds whose size only their decoder
// finds (SVG, XPM, icons, XCF, LBM, XV) are told apart, so that they are
// never handed to a decoder that would allocate whatever size they claim.
#include <SDL_image.h>

#include <cstdint>

#include "platform/sdl/sdl_bytes.h"
#include "platform/sdl/sdl_internal.h"

namespace {

using namespace sdl_bytes;

// PNG: the IHDR chunk comes first, right after the 8-byte signature.
bool png_size(SDL_RWops* file, int64_t* w, int64_t* h) {
  uint8_t b[24];
  if (!read_at(file, 0, b, sizeof b) || SDL_memcmp(b + 12, "IHDR", 4) != 0) return false;
  *w = be32(b + 16);
  *h = be32(b + 20);
  return true;
}

// BMP: the old 12-byte core header has 16-bit sizes, every later header
// 32-bit ones, the height negative for rows stored top-down.
bool bmp_size(SDL_RWops* file, int64_t* w, int64_t* h) {
  uint8_t b[26];
  if (!read_at(file, 0, b, sizeof b)) return false;
  uint32_t header = le32(b + 14);
  if (header == 12) {
    *w = le16(b + 18);
    *h = le16(b + 20);
    return true;
  }
  if (header < 40) return false;
  *w = static_cast<int32_t>(le32(b + 18));
  int64_t height = static_cast<int32_t>(le32(b + 22));
  *h = height < 0 ? -height : height;
  return true;
}

// GIF: the decoder makes the first image at its own size (the screen size in
// the header does not count), so walk past the colour table and the extension
// blocks to the first image descriptor. Bytes that begin no block are skipped,
// as the decoder skips them.
bool gif_size(SDL_RWops* file, int64_t* w, int64_t* h) {
  uint8_t b[13];
  if (!read_at(file, 0, b, sizeof b)) return false;
  int64_t at = 13 + ((b[10] & 0x80) ? 3 * (2 << (b[10] & 7)) : 0);
  for (;;) {
    uint8_t tag;
    if (!read_at(file, at, &tag, 1)) return false;
    if (tag == ',') {
      uint8_t d[8];
      if (!read_at(file, at + 1, d, sizeof d)) return false;
      *w = le16(d + 4);
      *h = le16(d + 6);
      return true;
    }
    if (tag == ';') return false;  // the end, and no image
    if (tag != '!') {
      at++;
      continue;
    }
    at += 2;  // '!' and the extension's label, then its sub-blocks up to an empty one
    for (uint8_t size = 1; size != 0; at += 1 + size)
      if (!read_at(file, at, &size, 1)) return false;
  }
}

// JPEG: the frame header (any SOF marker) gives the size; the segments before
// it are stepped over by their lengths. Fill bytes and stray bytes between
// segments are passed over as the decoder passes over them.
bool jpeg_size(SDL_RWops* file, int64_t* w, int64_t* h) {
  int64_t at = 2;  // past SOI
  for (;;) {
    uint8_t byte;
    do {
      if (!read_at(file, at++, &byte, 1)) return false;
    } while (byte != 0xFF);
    do {
      if (!read_at(file, at++, &byte, 1)) return false;
    } while (byte == 0xFF);
    uint8_t marker = byte;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // no length
    if (marker == 0xD9 || marker == 0xDA) return false;  // image data before any frame
    uint8_t s[7];
    if (!read_at(file, at, s, sizeof s)) return false;
    bool is_frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (is_frame) {
      *h = be16(s + 3);
      *w = be16(s + 5);
      return true;
    }
    at += be16(s);
  }
}

// Netpbm: after "P1".."P6", the width and the height as decimal text, with
// blanks and '#' comments around them.
bool pnm_size(SDL_RWops* file, int64_t* w, int64_t* h) {
  uint8_t head[4096];
  if (SDL_RWseek(file, 0, RW_SEEK_SET) < 0) return false;
  size_t n = SDL_RWread(file, head, 1, sizeof head);
  size_t at = 2;
  int64_t values[2];
  for (int64_t& value : values) {
    for (;;) {
      while (at < n && SDL_isspace(head[at])) at++;
      if (at >= n || head[at] != '#') break;
      while (at < n && head[at] != '\n' && head[at] != '\r') at++;
    }
    if (at >= n || !SDL_isdigit(head[at])) return false;
    value = 0;
    // A number of more than ten digits is far past any size: keep it large.
    for (int digits = 0; at < n && SDL_isdigit(head[at]); at++, digits++)
      if (digits < 11) value = value * 10 + (head[at] - '0');
  }
  *w = values[0];
  *h = values[1];
  return true;
}

// PCX: the window given by its corners, both included, in signed 16 bits.
bool pcx_size(SDL_RWops* file, int64_t* w, int64_t* h) {
  uint8_t b[12];
  if (!read_at(file, 0, b, sizeof b)) return false;
  *w = static_cast<int16_t>(le16(b + 8)) - static_cast<int16_t>(le16(b + 4)) + 1;
  *h = static_cast<int16_t>(le16(b + 10)) - static_cast<int16_t>(le16(b + 6)) + 1;
  return true;
}

// TIFF: the width and length tags of the first directory, in the byte order
// that the header names, each a 16- or 32-bit value.
bool tiff_size(SDL_RWops* file, int64_t* w, int64_t* h) {
  uint8_t b[8];
  if (!read_at(file, 0, b, sizeof b)) return false;
  bool is_le = b[0] == 'I';
  auto u16 = [is_le](const uint8_t* p) { return is_le ? le16(p) : be16(p); };
  auto u32 = [is_le](const uint8_t* p) { return is_le ? le32(p) : be32(p); };
  int64_t dir = u32(b + 4);
  uint8_t c[2];
  if (!read_at(file, dir, c, sizeof c)) return false;
  int count = static_cast<int>(u16(c));
  bool has_w = false, has_h = false;
  for (int i = 0; i < count && !(has_w && has_h); i++) {
    uint8_t e[12];
    if (!read_at(file, dir + 2 + 12 * i, e, sizeof e)) return false;
    uint32_t tag = u16(e), type = u16(e + 2);
    if ((tag != 256 && tag != 257) || (type != 3 && type != 4)) continue;
    int64_t value = type == 3 ? u16(e + 8) : u32(e + 8);
    if (tag == 256) {
      *w = value;
      has_w = true;
    } else {
      *h = value;
      has_h = true;
    }
  }
  return has_w && has_h;
}

// WebP: the canvas of the extended format, else the size in the lossless or
// the lossy bitstream's header.
bool webp_size(SDL_RWops* file, int64_t* w, int64_t* h) {
  uint8_t b[30];
  if (!read_at(file, 0, b, sizeof b)) return false;
  if (SDL_memcmp(b + 12, "VP8X", 4) == 0) {
    *w = le24(b + 24) + 1;
    *h = le24(b + 27) + 1;
    return true;
  }
  if (SDL_memcmp(b + 12, "VP8L", 4) == 0 && b[20] == 0x2F) {
    uint32_t bits = le32(b + 21);
    *w = (bits & 0x3FFF) + 1;
    *h = (bits >> 14 & 0x3FFF) + 1;
    return true;
  }
  if (SDL_memcmp(b + 12, "VP8 ", 4) == 0 && b[23] == 0x9D && b[24] == 0x01 && b[25] == 0x2A) {
    *w = le16(b + 26) & 0x3FFF;
    *h = le16(b + 28) & 0x3FFF;
    return true;
  }
  return false;
}

bool qoi_size(SDL_RWops* file, int64_t* w, int64_t* h) {
  uint8_t b[12];
  if (!read_at(file, 0, b, sizeof b)) return false;
  *w = be32(b + 4);
  *h = be32(b + 8);
  return true;
}

struct Format {
  int(SDLCALL* is)(SDL_RWops*);                  // SDL_image's test of the content
  bool (*size)(SDL_RWops*, int64_t*, int64_t*);  // nullptr: known only once decoded
};

// SDL_image tries the formats in this order and decodes with the first whose
// test passes, so the same test decides here which header to read.
const Format FORMATS[] = {
    {IMG_isAVIF, nullptr},   {IMG_isCUR, nullptr},   {IMG_isICO, nullptr},  {IMG_isBMP, bmp_size},
    {IMG_isGIF, gif_size},   {IMG_isJPG, jpeg_size}, {IMG_isJXL, nullptr},  {IMG_isLBM, nullptr},
    {IMG_isPCX, pcx_size},   {IMG_isPNG, png_size},  {IMG_isPNM, pnm_size}, {IMG_isSVG, nullptr},
    {IMG_isTIF, tiff_size},  {IMG_isXCF, nullptr},   {IMG_isXPM, nullptr},  {IMG_isXV, nullptr},
    {IMG_isWEBP, webp_size}, {IMG_isQOI, qoi_size},
};

// The first format whose test passes on source, or nullptr.
const Format* format_of(SDL_RWops* source) {
  for (const Format& format : FORMATS)
    if (format.is(source)) return &format;
  return nullptr;
}

}  // namespace

ImageHeader sdl_image_header_size_rw(SDL_RWops* file, int64_t* width, int64_t* height) {
  // The tests and the headers read a few bytes at a time, each after a seek,
  // and on a file every seek costs a system call or two: a thousand images
  // at start-up took 40 ms more. So they read a copy of the file's start, and
  // the file itself only where a header lies further in.
  uint8_t start[4096];
  if (SDL_RWseek(file, 0, RW_SEEK_SET) != 0) return ImageHeader::NO_IMAGE;
  size_t count = SDL_RWread(file, start, 1, sizeof start);
  bool is_longer = count == sizeof start;
  SDL_RWops* copy = SDL_RWFromConstMem(start, static_cast<int>(count));
  const Format* format = copy != nullptr ? format_of(copy) : nullptr;
  // A JPEG's test walks its segments up to the first scan, which may lie further.
  if (format == nullptr && is_longer && SDL_RWseek(file, 0, RW_SEEK_SET) == 0)
    format = format_of(file);
  ImageHeader result = ImageHeader::NO_IMAGE;
  if (format != nullptr && format->size == nullptr)
    result = ImageHeader::SIZE_UNTOLD;
  else if (format != nullptr && ((copy != nullptr && format->size(copy, width, height)) ||
                                 (is_longer && format->size(file, width, height))))
    result = ImageHeader::SIZE;
  if (copy != nullptr) SDL_RWclose(copy);
  return result;
}

ImageHeader sdl_image_header_size(const char* path, int64_t* width, int64_t* height) {
  SDL_RWops* file = SDL_RWFromFile(path, "rb");
  if (file == nullptr) return ImageHeader::NO_IMAGE;
  ImageHeader result = sdl_image_header_size_rw(file, width, height);
  SDL_RWclose(file);
  return result;
}
