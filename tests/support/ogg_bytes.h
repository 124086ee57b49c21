// Ogg files built and taken apart page by page for tests: pages with any
// granule position and stream, the identification headers of Vorbis and
// Opus, and a real file lengthened by repeating its audio pages, so that a
// sound of half an hour is made from one of a second in no time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ogg_bytes {

inline std::string le32(uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
          static_cast<char>(v >> 24)};
}
inline std::string le64(uint64_t v) {
  return le32(static_cast<uint32_t>(v)) + le32(static_cast<uint32_t>(v >> 32));
}

// The CRC of a page whose CRC field holds zeros.
inline uint32_t crc(const std::string& page) {
  uint32_t crc = 0;
  for (unsigned char c : page) {
    crc ^= static_cast<uint32_t>(c) << 24;
    for (int k = 0; k < 8; k++) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return crc;
}

struct Page {
  uint8_t type;         // 1 continued packet, 2 first page, 4 last page
  int64_t granule;      // -1: no packet ends here
  uint32_t serial;      // the stream
  uint32_t sequence;    // the page's number in its stream
  std::string lacing;   // the segment table
  std::string body;
};

inline std::string write(const Page& page) {
  std::string bytes = "OggS" + std::string(1, '\0') + static_cast<char>(page.type) +
                      le64(static_cast<uint64_t>(page.granule)) + le32(page.serial) +
                      le32(page.sequence) + le32(0) + static_cast<char>(page.lacing.size()) +
                      page.lacing + page.body;
  return bytes.replace(22, 4, le32(crc(bytes)));
}

// A page holding one whole packet (at most 255 * 254 bytes).
inline Page page_of(uint8_t type, int64_t granule, uint32_t serial, uint32_t sequence,
                    const std::string& packet) {
  std::string lacing(packet.size() / 255, '\xFF');
  lacing += static_cast<char>(packet.size() % 255);
  return Page{type, granule, serial, sequence, lacing, packet};
}

inline std::string vorbis_id(int channels, uint32_t rate) {
  return std::string("\x01vorbis", 7) + le32(0) + static_cast<char>(channels) + le32(rate) +
         le32(0) + le32(128000) + le32(0) + "\xB8\x01";
}

inline std::string opus_head(int channels, uint16_t pre_skip) {
  return "OpusHead" + std::string(1, '\x01') + static_cast<char>(channels) +
         std::string{static_cast<char>(pre_skip), static_cast<char>(pre_skip >> 8)} + le32(48000) +
         std::string(3, '\0');
}

// The pages of a file, in order; parsing stops at anything that is no page.
inline std::vector<Page> pages(const std::string& file) {
  std::vector<Page> out;
  size_t at = 0;
  auto u32 = [&file](size_t p) {
    return static_cast<uint32_t>(static_cast<unsigned char>(file[p])) |
           static_cast<uint32_t>(static_cast<unsigned char>(file[p + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(file[p + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(file[p + 3])) << 24;
  };
  while (at + 27 <= file.size() && file.compare(at, 4, "OggS") == 0) {
    Page page;
    page.type = static_cast<uint8_t>(file[at + 5]);
    page.granule = static_cast<int64_t>(u32(at + 6) | static_cast<uint64_t>(u32(at + 10)) << 32);
    page.serial = u32(at + 14);
    page.sequence = u32(at + 18);
    size_t segments = static_cast<unsigned char>(file[at + 26]);
    page.lacing = file.substr(at + 27, segments);
    size_t body = 0;
    for (unsigned char c : page.lacing) body += c;
    page.body = file.substr(at + 27 + segments, body);
    out.push_back(page);
    at += 27 + segments + body;
  }
  return out;
}

// The file with its audio pages (those after the headers, whose granule is
// above 0) played times times over: one stream whose granule positions go on
// rising, so that a decoder decodes every copy.
inline std::string lengthen(const std::string& file, int times) {
  std::vector<Page> all = pages(file);
  std::vector<Page> audio;
  std::string out;
  uint32_t sequence = 0;
  for (const Page& page : all) {
    if (page.granule == 0) {
      out += write(page);
      sequence = page.sequence + 1;
    } else {
      audio.push_back(page);
    }
  }
  if (audio.empty()) return out;
  int64_t length = audio.back().granule;
  for (int t = 0; t < times; t++) {
    for (size_t i = 0; i < audio.size(); i++) {
      Page page = audio[i];
      page.sequence = sequence++;
      if (page.granule > 0) page.granule += length * t;
      bool is_last = t == times - 1 && i == audio.size() - 1;
      page.type = static_cast<uint8_t>((page.type & 1) | (is_last ? 4 : 0));
      out += write(page);
    }
  }
  return out;
}

}  // namespace ogg_bytes
