// PNG files built byte by byte for tests: a header that claims any size, and
// image data that is either real (one grey level for every pixel, stored
// without compression) or a token that decodes to almost nothing.
#pragma once

#include <cstdint>
#include <string>

namespace png_bytes {

inline uint32_t crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : bytes) {
    crc ^= c;
    for (int k = 0; k < 8; k++) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

inline std::string be32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

inline std::string chunk(const std::string& type, const std::string& data) {
  return be32(static_cast<uint32_t>(data.size())) + type + data + be32(crc32(type + data));
}

// A zlib stream of stored blocks holding raw.
inline std::string zlib_stored(const std::string& raw) {
  std::string out = "\x78\x01";
  size_t at = 0;
  do {
    size_t n = raw.size() - at < 65535 ? raw.size() - at : 65535;
    bool is_last = at + n == raw.size();
    out += static_cast<char>(is_last ? 1 : 0);
    out += static_cast<char>(n & 0xFF);
    out += static_cast<char>(n >> 8);
    out += static_cast<char>(~n & 0xFF);
    out += static_cast<char>((~n >> 8) & 0xFF);
    out += raw.substr(at, n);
    at += n;
  } while (at < raw.size());
  uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  return out + be32(b << 16 | a);
}

// An 8-bit greyscale PNG of width x height. With is_real the data holds every
// row (keep the size small); without it the data is a single byte, so the
// file stays tiny whatever its header claims.
inline std::string png(uint32_t width, uint32_t height, bool is_real, uint8_t grey = 0x80) {
  std::string header = be32(width) + be32(height) + std::string("\x08\x00\x00\x00\x00", 5);
  std::string raw;
  if (is_real) {
    std::string row = std::string(1, '\0') + std::string(width, static_cast<char>(grey));
    for (uint32_t y = 0; y < height; y++) raw += row;
  } else {
    raw = std::string(1, '\0');
  }
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) +
         chunk("IDAT", zlib_stored(raw)) + chunk("IEND", "");
}

}  // namespace png_bytes
